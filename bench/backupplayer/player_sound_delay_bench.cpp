// How far a recording's sound is from its picture in the backup player, at
// the start and after ten minutes of play, as the operator sees and hears
// them. The recording is made as a live window stores a DVR's stream: the
// simulator's camera shows a white picture every 3 s (cif_flash.264 loops)
// and its sound carries a 0.1 s burst from that moment's sample on, in the
// KiB that covers it, stored on the frame it was sent with once complete.
// The player's window is shown on a private X server (Xvfb) and its sound
// played through a private sound server whose sink is recorded. For each
// flash: when it was shown (the screen read back from the X server,
// ScreenFlashProbe), when its burst was heard (the first 10 ms slice of it
// in the recording), and their offset (heard - shown: sound behind its
// picture is positive). One table row per minute of play (median and
// range), and the first and last half minute. Needs Xvfb and PulseAudio:
// run build/release/bench/player_sound_delay_bench (the 1-minute run alone:
// --benchmark_filter=/1/).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "recording_fixture.h"
#include "pump.h"
#include "screen_and_sound.h"
#include "screen_flash_probe.h"
#include "shell/CMainFrame.h"
#include "shell/CQV_RewindView.h"
#include "sound_recorder.h"
#include "tone_track.h"
#include "window/QV_c264Wnd.h"
#include "QV_cUserInfo.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBurstTone = 3 * 440;  // channel 0's tone is 440 Hz
constexpr int kFramesPerSecond = 30;
constexpr double kFlashSeconds = 3.0;
// A flash whose screen reads span more than this is left out: its time is not known well enough.
constexpr auto kShownSpan = std::chrono::milliseconds(20);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// A flash shown `shown` after the open and its burst heard `offset` after
// it; and how far each of the two came off the file's 3 s beat (its moment,
// from the median phase of all flashes): a picture the machine held back
// comes late on its own.
struct Pair {
  double shown, offset;        // seconds, milliseconds
  double pictureOff = 0, soundOff = 0;  // milliseconds
};

void SetOffBeat(std::vector<Pair>& pairs) {
  const auto phaseOf = [](double t) { return std::fmod(t, kFlashSeconds); };
  std::vector<double> shownPhases, heardPhases;
  for (const Pair& p : pairs) {
    shownPhases.push_back(phaseOf(p.shown));
    heardPhases.push_back(phaseOf(p.shown + p.offset / 1000));
  }
  const double shownPhase = Median(shownPhases), heardPhase = Median(heardPhases);
  const auto off = [](double t, double phase) {
    const double beats = (t - phase) / kFlashSeconds;
    return 1000 * kFlashSeconds * (beats - std::round(beats));
  };
  for (Pair& p : pairs) {
    p.pictureOff = off(p.shown, shownPhase);
    p.soundOff = off(p.shown + p.offset / 1000, heardPhase);
  }
}

void PrintRow(const std::string& name, const std::vector<Pair>& pairs, double from, double to) {
  std::vector<double> offsets;
  double pictureLate = 0, soundLate = 0;
  for (const Pair& p : pairs)
    if (p.shown >= from && p.shown < to) {
      offsets.push_back(p.offset);
      pictureLate = std::max(pictureLate, std::abs(p.pictureOff));
      soundLate = std::max(soundLate, std::abs(p.soundOff));
    }
  if (offsets.empty()) {
    std::printf("| %-14s | %7d | %-24s | | |\n", name.c_str(), 0, "no flash measured");
    return;
  }
  char range[64];
  std::snprintf(range, sizeof range, "%+5.0f (%+.0f..%+.0f)", Median(offsets),
                *std::min_element(offsets.begin(), offsets.end()), *std::max_element(offsets.begin(), offsets.end()));
  std::printf("| %-14s | %7zu | %-24s | %5.0f | %5.0f |\n", name.c_str(), offsets.size(), range, pictureLate, soundLate);
}

// The onsets of the bursts in the recording, on the steady clock.
std::vector<Clock::time_point> BurstsHeard(const SoundRecorder& recorder, Clock::time_point from) {
  constexpr std::size_t kSlice = SoundRecorder::kRate / 100;  // 10 ms
  const auto samples = recorder.Samples();
  std::vector<Clock::time_point> onsets;
  bool inBurst = false;
  for (const ToneSlice& s :
       TrackTones(samples, SoundRecorder::kRate, kSlice, std::size_t(std::max(0.0, recorder.PositionOf(from))))) {
    const bool burst = std::abs(s.hertz - kBurstTone) < 8;
    if (burst && !inBurst) onsets.push_back(recorder.TimeOf(double(s.start)));
    inBurst = burst;
  }
  return onsets;
}

void PlayerSoundDelay(benchmark::State& state) {
  const int minutes = int(state.range(0));
  QTemporaryDir dir;
  const std::filesystem::path file = dir.filePath("live.264").toStdString();
  dvrsim::ChannelSetup camera{.stream = rec_fixture::StreamPath("cif_flash.264"), .burstAtLoopStart = true};
  rec_fixture::MakeLiveRecording(file, camera, (minutes * 60 + 20) * kFramesPerSecond);

  QV_cUserInfo::SetVolumn(100);
  CMainFrame frame;
  frame.resize(720, 560);
  frame.show();
  if (!PumpUntil([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); }, std::chrono::seconds(30))) {
    state.SkipWithError("the player's window is not shown");
    return;
  }
  SoundRecorder recorder(screen_and_sound::Sound());
  std::string error;
  if (!recorder.Start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string loadBefore = screen_and_sound::LoadAverage();
  for (auto _ : state) {
    CQV_RewindView* view = frame.GetActiveView();
    const Clock::time_point opened = Clock::now();
    view->OpenFile(QString::fromStdString(file.string()));
    QV_c264Wnd* video = view->GetVideo();
    // The screen under the middle of the picture, above the control bar.
    ScreenFlashProbe screen;
    ScreenFlashProbe::Square square;
    square.window = std::uint32_t(frame.winId());
    const QPoint middle = video->mapTo(&frame, QPoint(video->width() / 2, video->height() / 3));
    square.x = middle.x() - square.side / 2;
    square.y = middle.y() - square.side / 2;
    if (!screen.Start(screen_and_sound::Display().Display(), square, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    const double seconds = minutes * 60.0;
    PumpUntil([&] { return recorder.Reached(opened, seconds + 1.0); }, std::chrono::minutes(minutes + 2));
    screen.Stop();
    view->OnCloseVideo();

    std::vector<Pair> pairs;
    const auto bursts = BurstsHeard(recorder, opened);
    for (const ScreenFlashProbe::Flash& flash : screen.TurnedWhite()) {
      const double shown = std::chrono::duration<double>(flash.at - opened).count();
      if (flash.span > kShownSpan) {
        std::printf("flash at %.2f s left out: seen between reads %.0f ms apart\n", shown, Ms(flash.span));
        continue;
      }
      const auto nearest = std::min_element(bursts.begin(), bursts.end(), [&](auto a, auto b) {
        return std::abs(Ms(a - flash.at)) < std::abs(Ms(b - flash.at));
      });
      if (nearest == bursts.end() || std::abs(Ms(*nearest - flash.at)) > 1000 * kFlashSeconds / 2) {
        std::printf("flash at %.2f s left out: its burst was not heard\n", shown);
        continue;
      }
      pairs.push_back({shown, Ms(*nearest - flash.at)});
    }
    if (!pairs.empty()) SetOffBeat(pairs);
    std::printf("\nsound minus picture (ms; median (range)), by time of play since the open;\n"
                "and the most a picture and a sound came off the file's 3 s beat (ms)\n");
    std::printf("| %-14s | %7s | %-24s | picture off beat | sound off beat |\n|---|---|---|---|---|\n", "play",
                "flashes", "sound minus picture");
    PrintRow("first 30 s", pairs, 0, 30);
    for (int m = 0; m < minutes; ++m)
      PrintRow("minute " + std::to_string(m + 1), pairs, 60.0 * m, 60.0 * (m + 1));
    PrintRow("last 30 s", pairs, seconds - 30, seconds);
    for (const Pair& p : pairs)
      std::printf("  flash at %7.2f s: %+5.0f ms (picture %+4.0f, sound %+4.0f off the beat)\n", p.shown, p.offset,
                  p.pictureOff, p.soundOff);
    if (pairs.empty()) continue;
    state.SetIterationTime(std::abs(pairs.front().offset) / 1000);
    state.counters["first_offset"] = pairs.front().offset;
    state.counters["last_offset"] = pairs.back().offset;
    state.counters["flashes"] = double(pairs.size());
  }
  std::printf("load average (1, 5, 15 min): %s before, %s after\n\n", loadBefore.c_str(), screen_and_sound::LoadAverage().c_str());
}
BENCHMARK(PlayerSoundDelay)->Arg(1)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("KARV_HOME", QByteArray(KARV_PROGRAM_DIR));
  return screen_and_sound::Run(argc, argv);
}
