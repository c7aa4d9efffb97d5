// Live sound delay, and how far a moment's sound is from its picture, as the
// operator sees and hears them. A live site's camera shows a white picture
// at each loop start of its flash stream and its sound carries a burst from
// that moment on (LiveFlashSite), shown on a private X server (Xvfb) and
// played through a private sound server whose sink is recorded. Each stream
// is measured by itself: Constrained Baseline and one that reorders its
// frames (B frames, reorder depth 2), each at 30 and 15 frames a second. For
// each flash: send-to-shown (the flash found on the screen read back from
// the X server, ScreenFlashProbe), send-to-heard (the burst's start in the
// recording) and their offset (heard - shown: sound behind its picture is
// positive); a flash whose screen reads were too far apart to time it is
// left out, as is one the simulator sent late (its sending thread held off
// a processor, while the sound of its moment went on time with a later
// frame), and one whose picture or burst went missing. Three phases:
// steady, after a 1.5 s stall of the server, and after the server was
// killed and started again. Each phase prints a table (median and range);
// the iteration time is the steady send-to-heard median and the counters
// hold the rest (milliseconds). Needs Xvfb and PulseAudio (the tests'
// packages), nothing else: run build/release/bench/live_sound_delay_bench.
#include <benchmark/benchmark.h>

#include <QWidget>
#include <algorithm>

#include "audio/QV_cWaveWnd.h"
#include "live_flash_site_fixture.h"
#include "pump.h"
#include "screen_flash_probe.h"
#include "sound_recorder.h"
#include "screen_and_sound.h"
#include "sound_server.h"
#include "window/QV_c264Wnd.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFlashesPerPhase = 6;
// A flash whose screen reads span more than this (the reader or the X
// server held off a processor) is left out: its time is not known well enough.
constexpr auto kShownSpan = std::chrono::milliseconds(20);
// So is one the simulator sent later than this behind its schedule.
constexpr auto kSentLate = std::chrono::milliseconds(20);

struct Figures {
  std::vector<double> heard, shown, offset;  // milliseconds
  void Add(double h, double s) {
    heard.push_back(h);
    shown.push_back(s);
    offset.push_back(h - s);
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

std::string Range(const std::vector<double>& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%+5.0f (%+.0f..%+.0f)", Median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  return text;
}

void Report(benchmark::State& state, const std::string& phase, const Figures& f) {
  if (f.heard.empty()) {
    std::printf("%-8s no flash measured\n", phase.c_str());
    return;
  }
  state.counters[phase + "_heard_med"] = Median(f.heard);
  state.counters[phase + "_shown_med"] = Median(f.shown);
  state.counters[phase + "_offset_min"] = *std::min_element(f.offset.begin(), f.offset.end());
  state.counters[phase + "_offset_med"] = Median(f.offset);
  state.counters[phase + "_offset_max"] = *std::max_element(f.offset.begin(), f.offset.end());
  state.counters[phase + "_flashes"] = double(f.heard.size());
  std::printf("%-8s %7zu   %-22s %-22s %-22s\n", phase.c_str(), f.heard.size(), Range(f.shown).c_str(),
              Range(f.heard).c_str(), Range(f.offset).c_str());
  for (std::size_t i = 0; i < f.heard.size(); ++i)
    std::printf("           flash %zu: shown %4.0f heard %4.0f offset %+4.0f\n", i, f.shown[i], f.heard[i],
                f.offset[i]);
}

// Each flash sent from `from` on, kFlashesPerPhase of them: its picture and
// its burst. A flash whose picture or burst is missing is left out.
Figures MeasurePhase(const LiveFlashSite& live, Clock::time_point from, SoundRecorder& recorder,
                     const ScreenFlashProbe& screen) {
  Figures figures;
  RunLoopUntil([&] { return live.FlashesSince(from).size() >= std::size_t(kFlashesPerPhase) + 1; },
            std::chrono::seconds(90));
  const auto sent = live.FlashesSince(from);
  if (sent.empty()) return figures;
  RunLoopUntil([&] { return recorder.Reached(sent.back(), 0.2); }, std::chrono::seconds(10));
  const auto samples = recorder.Samples();
  const auto shownAt = screen.TurnedWhite();
  for (std::size_t i = 0; i + 1 < sent.size() && i < std::size_t(kFlashesPerPhase); ++i) {
    const auto shown = std::find_if(shownAt.begin(), shownAt.end(), [&](auto f) { return f.at >= sent[i]; });
    const auto heard = BurstHeard(recorder, samples, sent[i], sent[i + 1]);
    const bool seen = shown != shownAt.end() && shown->at < sent[i + 1];
    if (!seen || !heard) {
      std::printf("flash %zu left out: %s\n", i, seen ? "its burst was not heard" : "its picture was not seen");
      continue;
    }
    if (const auto late = live.SentLate(sent[i]); late > kSentLate) {
      std::printf("flash %zu left out: sent %.0f ms behind the simulator's schedule\n", i,
                  std::chrono::duration<double, std::milli>(late).count());
      continue;
    }
    if (shown->span > kShownSpan) {
      std::printf("flash %zu left out: seen between reads %.0f ms apart\n", i,
                  std::chrono::duration<double, std::milli>(shown->span).count());
      continue;
    }
    using Ms = std::chrono::duration<double, std::milli>;
    figures.Add(Ms(*heard - sent[i]).count(), Ms(shown->at - sent[i]).count());
  }
  return figures;
}

struct Phases {
  Figures steady, stalled, restarted;
};

// The three phases: steady, after a stall of the server, after a restart
// (the recorder is made again for the new server); false with the reason.
bool MeasurePhases(const LiveFlashSite& live, std::unique_ptr<SoundRecorder>& recorder,
                   const ScreenFlashProbe& screen, Phases& phases, std::string* error) {
  phases.steady = MeasurePhase(live, Clock::now(), *recorder, screen);

  screen_and_sound::Sound().Pause();
  RunLoopFor(std::chrono::milliseconds(1500));
  screen_and_sound::Sound().Resume();
  phases.stalled = MeasurePhase(live, Clock::now(), *recorder, screen);

  recorder->Stop();
  screen_and_sound::Sound().Kill();
  RunLoopFor(std::chrono::seconds(1));
  if (!screen_and_sound::Sound().StartAgain(error)) return false;
  recorder = std::make_unique<SoundRecorder>(screen_and_sound::Sound());
  if (!recorder->Start(error)) return false;
  phases.restarted = MeasurePhase(live, Clock::now(), *recorder, screen);
  return true;
}

// Reads the screen under the middle of the first window's picture.
bool StartScreenProbe(LiveFlashSite& live, ScreenFlashProbe& screen, std::string* error) {
  ScreenFlashProbe::Square square;
  square.window = std::uint32_t(live.Grid().winId());
  const QSize cell = LiveFlashSite::kCell;
  const QPoint middle = live.FirstWindow().mapTo(&live.Grid(), QPoint(cell.width() / 2, cell.height() / 2));
  square.x = middle.x() - square.side / 2;
  square.y = middle.y() - square.side / 2;
  return screen.Start(screen_and_sound::Display().Display(), square, error);
}

void ReportRun(benchmark::State& state, const Phases& phases, const ScreenFlashProbe& screen,
               const LiveFlashSite& live, const std::string& loadBefore) {
  std::printf("\nms from the send; offset = heard - shown; median (range)\n");
  std::printf("%-8s %7s   %-22s %-22s %-22s\n", "phase", "flashes", "send to shown", "send to heard", "offset");
  Report(state, "steady", phases.steady);
  Report(state, "stall", phases.stalled);
  Report(state, "restart", phases.restarted);
  const ScreenFlashProbe::Stats reads = screen.GetStats();
  std::printf("screen reads: %.0f a second, longest gap %.1f ms, longest round trip %.1f ms%s\n",
              reads.readsPerSecond, std::chrono::duration<double, std::milli>(reads.longestGap).count(),
              std::chrono::duration<double, std::milli>(reads.longestRoundTrip).count(),
              screen.Failed() ? " (reading failed)" : "");
  std::printf("load average (1, 5, 15 min): %s before, %s after\n\n", loadBefore.c_str(), screen_and_sound::LoadAverage().c_str());
  const AudioPlayer& player = *live.Wave().Player();
  state.counters["screen_reads_per_s"] = reads.readsPerSecond;
  state.counters["underruns"] = double(player.Underruns());
  state.counters["late_refills"] = double(player.LateRefills());
  state.counters["trimmed_chunks"] = double(player.TrimmedChunks());
}

void LiveSoundDelay(benchmark::State& state, FlashStream stream) {
  std::printf("\n%s\n", stream.Name().c_str());
  LiveFlashSite live(stream);
  auto recorder = std::make_unique<SoundRecorder>(screen_and_sound::Sound());
  ScreenFlashProbe screen;
  std::string error;
  if (!recorder->Start(&error) || !live.Start(&error) || !StartScreenProbe(live, screen, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunLoopFor(std::chrono::seconds(3));  // past the start

  const std::string loadBefore = screen_and_sound::LoadAverage();
  for (auto _ : state) {
    Phases phases;
    if (!MeasurePhases(live, recorder, screen, phases, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(Median(phases.steady.heard) / 1000);
    ReportRun(state, phases, screen, live, loadBefore);
  }
  screen.Stop();
}

#define LIVE_SOUND_DELAY(name, file, rateCode)                     \
  BENCHMARK_CAPTURE(LiveSoundDelay, name, FlashStream{file, rateCode}) \
      ->UseManualTime()                                            \
      ->Iterations(1)                                              \
      ->Unit(benchmark::kMillisecond)
LIVE_SOUND_DELAY(baseline_30fps, "cif_flash.264", 0);
LIVE_SOUND_DELAY(baseline_15fps, "cif_flash.264", 1);
LIVE_SOUND_DELAY(reordered_30fps, "cif_flash_reordered.264", 0);
LIVE_SOUND_DELAY(reordered_15fps, "cif_flash_reordered.264", 1);

}  // namespace

int main(int argc, char** argv) { return screen_and_sound::Run(argc, argv); }
