// Live sound delay, and how far a moment's sound is from its picture, as the
// operator sees and hears them. The simulator's camera shows a white picture
// every 3 s (the loop of cif_flash.264 starts again) and its sound carries a
// 0.1 s burst at three times the channel's tone from that moment's sample on,
// in the KiB that covers it (sent once complete, as a DVR sends it). A site's
// live connection hands the frames to a live video window, shown on a private
// X server (Xvfb), which passes their sound to the audio window, which plays
// it through a private sound server whose sink is recorded. For each flash:
// send-to-shown (the flash found on the screen read back from the X server,
// ScreenFlashProbe), send-to-heard (the first 10 ms slice of the burst in the
// recording) and their offset (heard - shown: sound behind its picture is
// positive); a flash whose screen reads were too far apart to time it is left
// out, as is one whose picture or burst went missing. Three phases: steady,
// after a 1.5 s stall of the server, and after the server was killed and
// started again. Each phase prints a table (median and range); the iteration
// time is the steady send-to-heard median and the counters hold the rest
// (milliseconds). Needs Xvfb and PulseAudio, nothing else: run
// build/release/bench/live_sound_delay_bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "QV_cRegedit.h"
#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "dvr_simulator.h"
#include "qv_messages.h"
#include "screen_flash_probe.h"
#include "sound_recorder.h"
#include "sound_server.h"
#include "tone_track.h"
#include "window/QV_c264Wnd.h"
#include "x_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBurstTone = 3 * 440;
constexpr int kFlashesPerPhase = 6;  // 18 s of each
// A flash whose screen reads span more than this (the reader or the X
// server held off a processor) is left out: its time is not known well enough.
constexpr auto kShownSpan = std::chrono::milliseconds(20);
constexpr QSize kCell{352, 240};
SoundServer* g_server = nullptr;
XServer* g_display = nullptr;

// The times the flash frames went out, from the simulator's sending thread.
struct Flashes {
  std::mutex lock;
  std::vector<Clock::time_point> sent;
  void Add() {
    std::lock_guard hold(lock);
    sent.push_back(Clock::now());
  }
  std::vector<Clock::time_point> Since(Clock::time_point t) {
    std::lock_guard hold(lock);
    std::vector<Clock::time_point> out;
    for (auto s : sent)
      if (s >= t) out.push_back(s);
    return out;
  }
};

// The grid view's part: a live window per channel, its sound to the audio window.
class GridStandIn : public QWidget, public QV_cRegedit {
 public:
  explicit GridStandIn(QV_cWaveWnd* wave) : wave_(wave) { OnInitDialog(); }
  ~GridStandIn() override {
    for (auto& wnd : windows) wnd->SetWaveWnd(nullptr);
  }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != UM_ADD_DVR_WINDOWS || lParam == 0 || wParam >= WPARAM(QV_cUserInfo::kPlaybackSel)) return 0;
    auto* site = FromParam<QV_cUserInfo>(lParam);
    for (int n = 0; n < site->GetVideoChCount(0); ++n) {
      auto wnd = std::make_unique<QV_c264Wnd>(this);
      wnd->SetLive();
      wnd->SetInfo(site);
      wnd->InitWnd(0);
      wnd->SetSubID(site->GetChID(0, n));
      wnd->InitEnvironment(site->GetID(), QString(KARV_PROGRAM_DIR) + "/");
      // Side by side, as in the grid: the first window is not covered.
      wnd->setGeometry(QRect(QPoint(n % 2 * kCell.width(), n / 2 * kCell.height()), kCell));
      wnd->show();  // a hidden window draws no picture
      wnd->SetType(QV_c264Wnd::kStreamMode, this);
      wnd->SetWaveWnd(wave_);
      site->Set264_Live(wnd.get(), n);
      windows.push_back(std::move(wnd));
    }
    return 0;
  }
  std::vector<std::unique_ptr<QV_c264Wnd>> windows;

 private:
  QV_cWaveWnd* wave_;
};

// Runs the event loop until done() or the limit.
template <typename Pred>
bool PumpUntil(Pred done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return true;
}

void PumpFor(std::chrono::milliseconds span) {
  PumpUntil([] { return false; }, span);
}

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

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Each flash sent from `from` on, kFlashesPerPhase of them: its picture and
// its burst. A flash whose picture or burst is missing is left out.
Figures MeasurePhase(Flashes& flashes, Clock::time_point from, SoundRecorder& recorder,
                     const ScreenFlashProbe& screen) {
  Figures figures;
  PumpUntil([&] { return flashes.Since(from).size() >= std::size_t(kFlashesPerPhase) + 1; },
            std::chrono::seconds(60));
  const auto sent = flashes.Since(from);
  if (sent.empty()) return figures;
  PumpUntil([&] { return recorder.Reached(sent.back(), 0.2); }, std::chrono::seconds(10));
  const auto samples = recorder.Samples();
  const auto shownAt = screen.TurnedWhite();
  constexpr std::size_t kSlice = SoundRecorder::kRate / 100;  // 10 ms
  for (std::size_t i = 0; i + 1 < sent.size() && i < std::size_t(kFlashesPerPhase); ++i) {
    const auto shown = std::find_if(shownAt.begin(), shownAt.end(), [&](auto f) { return f.at >= sent[i]; });
    const double at = recorder.PositionOf(sent[i]);
    const auto slices = TrackTones(samples, SoundRecorder::kRate, kSlice, std::size_t(std::max(0.0, at)));
    const auto heard = std::find_if(slices.begin(), slices.end(),
                                    [&](const ToneSlice& s) { return std::abs(s.hertz - kBurstTone) < 8; });
    const bool seen = shown != shownAt.end() && shown->at < sent[i + 1];
    if (!seen || heard == slices.end()) {
      std::printf("flash %zu left out: %s\n", i, seen ? "its burst was not heard" : "its picture was not seen");
      continue;
    }
    if (shown->span > kShownSpan) {
      std::printf("flash %zu left out: seen between reads %.0f ms apart\n", i,
                  std::chrono::duration<double, std::milli>(shown->span).count());
      continue;
    }
    const double heardMs = 1000.0 * (double(heard->start) - at) / SoundRecorder::kRate;
    if (heardMs > 2500) continue;  // the next flash's
    figures.Add(heardMs, std::chrono::duration<double, std::milli>(shown->at - sent[i]).count());
  }
  return figures;
}

void LiveSoundDelay(benchmark::State& state) {
  Flashes flashes;
  dvrsim::SimConfig config;
  config.channels = 4;
  config.userId = "admin";
  config.password = "1234";
  config.channel = {{.stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_flash.264",
                     .burstAtLoopStart = true,
                     .loopStarted = [&flashes] { flashes.Add(); }}};
  dvrsim::DvrSimulator dvr(config);
  dvr.Start();

  QV_cUserInfo::SetVolumn(100);
  QV_cWaveWnd wave;
  wave.Init(nullptr);
  GridStandIn grid(&wave);
  grid.resize(704, 480);
  grid.show();
  QV_cUserInfo site(nullptr, 7);
  site.m_strKind = "1";
  site.m_strAddress = "127.0.0.1";
  site.m_nCmdPort = dvr.Port();
  site.m_strUserID = "admin";
  site.m_strPassword = "1234";
  auto recorder = std::make_unique<SoundRecorder>(*g_server);
  std::string error;
  if (!recorder->Start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  site.Connect(0);  // the report connection: logged in
  if (!PumpUntil([&] { return site.GetStatus() == 2 && site.m_nPending == -1; }, std::chrono::seconds(30))) {
    state.SkipWithError("no log-in");
    return;
  }
  site.Connect(1);  // live
  if (!PumpUntil([&] { return !grid.windows.empty() && grid.windowHandle() && grid.windowHandle()->isExposed(); },
                 std::chrono::seconds(30))) {
    state.SkipWithError("no live stream");
    return;
  }
  // The screen under the middle of the first window's picture.
  ScreenFlashProbe screen;
  ScreenFlashProbe::Square square;
  square.window = std::uint32_t(grid.winId());
  const QPoint middle = grid.windows.front()->mapTo(&grid, QPoint(kCell.width() / 2, kCell.height() / 2));
  square.x = middle.x() - square.side / 2;
  square.y = middle.y() - square.side / 2;
  if (!screen.Start(g_display->Display(), square, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The audio-channel pop-up's choice: channel 1, live.
  site.m_bLiveEcho[0] = 1;
  site.m_bEchoResult = 1;
  QPoint choice(0, 0);
  wave.OnMessage(UM_SELECT_AUDIO, AsWParam(&site), AsLParam(&choice));
  PumpFor(std::chrono::seconds(3));  // past the start

  const std::string loadBefore = LoadAverage();
  for (auto _ : state) {
    const Figures steady = MeasurePhase(flashes, Clock::now(), *recorder, screen);

    g_server->Pause();
    PumpFor(std::chrono::milliseconds(1500));
    g_server->Resume();
    const Figures stalled = MeasurePhase(flashes, Clock::now(), *recorder, screen);

    recorder->Stop();
    g_server->Kill();
    PumpFor(std::chrono::seconds(1));
    if (!g_server->StartAgain(&error) || !(recorder = std::make_unique<SoundRecorder>(*g_server))->Start(&error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    const Figures restarted = MeasurePhase(flashes, Clock::now(), *recorder, screen);

    state.SetIterationTime(Median(steady.heard) / 1000);
    std::printf("\nms from the send; offset = heard - shown; median (range)\n");
    std::printf("%-8s %7s   %-22s %-22s %-22s\n", "phase", "flashes", "send to shown", "send to heard", "offset");
    Report(state, "steady", steady);
    Report(state, "stall", stalled);
    Report(state, "restart", restarted);
  }
  const ScreenFlashProbe::Stats reads = screen.GetStats();
  std::printf("screen reads: %.0f a second, longest gap %.1f ms, longest round trip %.1f ms%s\n",
              reads.readsPerSecond, std::chrono::duration<double, std::milli>(reads.longestGap).count(),
              std::chrono::duration<double, std::milli>(reads.longestRoundTrip).count(),
              screen.Failed() ? " (reading failed)" : "");
  std::printf("load average (1, 5, 15 min): %s before, %s after\n\n", loadBefore.c_str(), LoadAverage().c_str());
  screen.Stop();
  state.counters["screen_reads_per_s"] = reads.readsPerSecond;
  state.counters["underruns"] = double(wave.Player()->Underruns());
  state.counters["late_refills"] = double(wave.Player()->LateRefills());
  state.counters["trimmed_chunks"] = double(wave.Player()->TrimmedChunks());
  site.DisConnect(0);
  wave.Close();
}
BENCHMARK(LiveSoundDelay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The sound server and the X server first: the program connects to them.
  std::string error;
  auto server = SoundServer::Start(&error);
  if (!server) {
    std::fprintf(stderr, "cannot start the private sound server: %s\n", error.c_str());
    return 1;
  }
  g_server = server.get();
  XServer display;
  if (!display.Start(1280, 1024)) {
    std::fprintf(stderr, "cannot start the private X server (is the xvfb package installed?): %s\n",
                 display.Account().c_str());
    return 1;
  }
  g_display = &display;
  qputenv("DISPLAY", display.Display().c_str());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
