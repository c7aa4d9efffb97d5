// Live sound delay: how long after the DVR sends a KiB of sound an operator
// hears it. The simulator marks every tenth KiB of its channel's tone (an
// octave up) and notes when the frame that carries it goes out; a site's live
// connection hands the frames to a live video window, which passes their
// sound to the audio window, which plays it through a private sound server
// whose sink is recorded. Each iteration is one mark: the time from its send
// to the first slice of the recording that carries it (20 ms slices).
//
// For comparison, the picture's own buffer: a stream window starts showing
// frames once more than `hold` of them are queued (13 at 30 frames a second,
// 0.43 s; frame_rate_table), and the audio window plays stream sound a
// reserve (0.7 s) after it starts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <mutex>

#include "QV_cRegedit.h"
#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "dvr_simulator.h"
#include "pacing/frame_rate_table.h"
#include "qv_messages.h"
#include "sound_recorder.h"
#include "sound_server.h"
#include "tone_track.h"
#include "window/QV_c264Wnd.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kChannelTone = 440, kMarkTone = 880;
constexpr int kMarkEvery = 10;  // KiB: a mark about every two seconds
SoundServer* g_server = nullptr;

// The times marks went out, from the simulator's sending thread.
struct Marks {
  std::mutex lock;
  std::vector<Clock::time_point> sent;
  void Add() {
    std::lock_guard hold(lock);
    sent.push_back(Clock::now());
  }
  std::optional<Clock::time_point> At(std::size_t i) {
    std::lock_guard hold(lock);
    return i < sent.size() ? std::optional(sent[i]) : std::nullopt;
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
      wnd->resize(352, 240);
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

template <typename Pred>
bool PumpUntil(Pred done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void LiveSoundDelay(benchmark::State& state) {
  Marks marks;
  dvrsim::SimConfig config;
  config.channels = 4;
  config.userId = "admin";
  config.password = "1234";
  config.channel = {{.stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264",
                     .soundMarkEvery = kMarkEvery,
                     .soundMarked = [&marks] { marks.Add(); }}};
  dvrsim::DvrSimulator dvr(config);
  dvr.Start();

  QV_cUserInfo::SetVolumn(100);
  QV_cWaveWnd wave;
  wave.Init(nullptr);
  GridStandIn grid(&wave);
  QV_cUserInfo site(nullptr, 7);
  site.m_strKind = "1";
  site.m_strAddress = "127.0.0.1";
  site.m_nCmdPort = dvr.Port();
  site.m_strUserID = "admin";
  site.m_strPassword = "1234";
  SoundRecorder recorder(*g_server);
  std::string error;
  if (!recorder.Start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  site.Connect(0);  // the report connection: logged in
  if (!PumpUntil([&] { return site.GetStatus() == 2 && site.m_nPending == -1; })) {
    state.SkipWithError("no log-in");
    return;
  }
  site.Connect(1);  // live
  if (!PumpUntil([&] { return !grid.windows.empty(); })) {
    state.SkipWithError("no live stream");
    return;
  }
  // The audio-channel pop-up's choice: channel 1, live.
  site.m_bLiveEcho[0] = 1;
  site.m_bEchoResult = 1;
  QPoint choice(0, 0);
  wave.OnMessage(UM_SELECT_AUDIO, AsWParam(&site), AsLParam(&choice));
  PumpUntil([] { return false; }, std::chrono::seconds(2));  // past the reserve

  std::size_t next = 0;
  {
    std::lock_guard hold(marks.lock);
    next = marks.sent.size();  // marks sent before the sound was chosen are not heard
  }
  std::vector<double> delays;
  for (auto _ : state) {
    std::optional<Clock::time_point> sent;
    if (!PumpUntil([&] { return (sent = marks.At(next)).has_value(); })) {
      state.SkipWithError("no mark sent");
      break;
    }
    ++next;
    PumpUntil([&] { return recorder.Reached(*sent, 1.5); });
    const auto samples = recorder.Samples();
    const double at = recorder.PositionOf(*sent);
    const auto slices = TrackTones(samples, SoundRecorder::kRate, SoundRecorder::kRate / 50,
                                   std::size_t(std::max(0.0, at)));
    const auto heard = std::find_if(slices.begin(), slices.end(),
                                    [](const ToneSlice& s) { return std::abs(s.hertz - kMarkTone) < 6; });
    if (heard == slices.end()) {
      state.SkipWithError("a mark was not heard within 1.5 s");
      break;
    }
    const double delay = (double(heard->start) - at) / SoundRecorder::kRate;
    delays.push_back(delay);
    state.SetIterationTime(delay);
  }
  if (!delays.empty()) {
    state.counters["delay_min_ms"] = 1000 * *std::min_element(delays.begin(), delays.end());
    state.counters["delay_max_ms"] = 1000 * *std::max_element(delays.begin(), delays.end());
  }
  const auto hold = pacing::StreamThresholdsFor(1).hold;  // rate code 0: 30 frames a second
  state.counters["video_hold_frames"] = hold;
  state.counters["video_hold_ms"] = hold * 1000.0 / 30;
  state.counters["underruns"] = double(wave.Player()->Underruns());
  state.counters["late_refills"] = double(wave.Player()->LateRefills());
  site.DisConnect(0);
  wave.Close();
}
BENCHMARK(LiveSoundDelay)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The sound server first: Qt looks for sound devices once per process.
  std::string error;
  auto server = SoundServer::Start(&error);
  if (!server) {
    std::fprintf(stderr, "cannot start the private sound server: %s\n", error.c_str());
    return 1;
  }
  g_server = server.get();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
