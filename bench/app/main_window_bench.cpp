// The whole main window under live load, against the same window idle.
//
// The main window runs offscreen on a program folder of its own whose
// address book holds one 16-channel DVR: the DVR simulator program (its own
// process, so its work is not counted) serving 16 D1 cameras at 30 fps.
// A prober thread posts a timestamped event to the user-interface thread
// every 5 ms; the delay until the event loop runs it is the UI thread's
// latency. Measured for 60 s each, in one run:
//   idle    the main window with nobody connected (the clock ticking);
//   loaded  the DVR live on all 16 channels in the grid, an alarm blinking in
//           the alarm strip, and a reconnection pass: 20 s in, the simulator
//           is restarted, the connection drops and the automatic
//           reconnection brings the DVR and its 16 windows back.
// Reported: p50, p99 and worst latency of both, the loaded run's frames shown
// per second per window, the process's CPU time per shown frame over the
// steady 20 s before the restart (compare with the video library's wall
// benchmark), and how long the reconnection took.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "CMainFrame.h"
#include "QV_cFormView.h"
#include "QV_cRegedit.h"
#include "QV_cUpdateData.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "dvrsim_process.h"
#include "pump.h"
#include "qv_messages.h"
#include "site_program_folder.h"
#include "window/QV_c264Wnd.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = DvrsimProcess::kChannels;
constexpr QSize kFrameSize(1580, 1060);  // grid cells of 320 x 213, as the wall's 320 x 240
constexpr auto kProbePeriod = std::chrono::milliseconds(5);
constexpr auto kPhase = std::chrono::seconds(60);
constexpr auto kRestartAt = std::chrono::seconds(20);

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The UI thread's latency: a thread posts a timestamped event every 5 ms;
// the receiver, on the UI thread, notes how late it runs.
class LatencyProbe : public QObject {
 public:
  static constexpr QEvent::Type kStamp = QEvent::Type(QEvent::User + 371);
  struct StampEvent : QEvent {
    explicit StampEvent(Clock::time_point at) : QEvent(kStamp), sent(at) {}
    Clock::time_point sent;
  };

  LatencyProbe()
      : thread_([this] {
          auto next = Clock::now();
          while (!stop_) {
            next += kProbePeriod;
            std::this_thread::sleep_until(next);
            QCoreApplication::postEvent(this, new StampEvent(Clock::now()));
          }
        }) {}
  ~LatencyProbe() override {
    stop_ = true;
    thread_.join();
    QCoreApplication::removePostedEvents(this);
  }
  // Starts a new record.
  void Reset() { delays_.clear(); }
  std::vector<double> Delays() const { return delays_; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != kStamp) return QObject::event(e);
    delays_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - static_cast<StampEvent*>(e)->sent).count());
    return true;
  }

 private:
  std::vector<double> delays_;  // UI thread only
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

std::uint64_t Shown(const QV_cFormView& grid) {
  std::uint64_t shown = 0;
  for (const auto& wnd : grid.Windows()) shown += wnd->GetStats().shown;
  return shown;
}

void BM_MainWindowLatency16xD1(benchmark::State& state) {
  QTemporaryDir dir;
  DvrsimProcess dvr;
  // One 16-channel DVR.
  if (!dvr.Port() || !MakeSiteProgramFolder(dir.path().toStdString(), KARV_PROGRAM_DIR,
                                            {"Bench", "Wall", "k-wall", "3", dvr.Port(), false}))
    return state.SkipWithError("no program folder");
  qputenv("KARV_HOME", dir.path().toUtf8());
  const QString administrator[3] = {"bench", "", "0"};
  QV_cUserDB::SetLogOn(administrator);
  // The first tick's session handling asks "Log out?": declined.
  QV_cUserDB::SetConfirmHook([](const QString&, const QString&) { return false; });
  QV_cUserDB::SetNoticeHook([](const QString&) {});
  if (!dvr.Start()) return state.SkipWithError("dvrsim did not start");

  for (auto _ : state) {
    CMainFrame frame;
    if (!frame.LoadFrame()) return state.SkipWithError("no main window");
    frame.resize(kFrameSize);
    frame.show();
    QV_cFormView& grid = *frame.GetFormView();
    QV_cUserInfo* site = frame.GetUpdateData()->GetInfo("k-wall");
    LatencyProbe probe;

    // Idle.
    RunLoopFor(std::chrono::seconds(2));
    probe.Reset();
    RunLoopFor(kPhase);
    const std::vector<double> idle = probe.Delays();

    // Loaded: live on every channel, with automatic reconnection on.
    site->m_strDataPort = "1";
    site->Connect(0);
    if (!RunLoopUntil(
            [&] {
              return grid.Windows().size() == kChannels &&
                     std::all_of(grid.Windows().begin(), grid.Windows().end(),
                                 [](const auto& w) { return w->GetStats().shown > 30; });
            },
            std::chrono::seconds(60)))
      return state.SkipWithError("the grid got no live windows");
    QString alarm = "Wall - CH 1";
    QV_cUserDB::QVMessage(UM_ALARM_NOTICE, 22, AsLParam(&alarm));
    QV_cRegedit::Add_Event(1, std::time(nullptr), site->m_strName, site->m_strNID, 1);

    probe.Reset();
    const auto loadedStart = Clock::now();
    const std::uint64_t shownStart = Shown(grid);
    const double cpuStart = ProcessCpuSeconds();
    RunLoopFor(kRestartAt);
    const double steadyCpu = ProcessCpuSeconds() - cpuStart;
    const std::uint64_t steadyShown = Shown(grid) - shownStart;

    // The DVR goes away and comes back; the reconnection pass finds it.
    dvr.Stop();
    const auto dropped = Clock::now();
    if (!dvr.Start()) return state.SkipWithError("dvrsim did not restart");
    RunLoopUntil([&] { return grid.Windows().empty() || site->GetStatus() < 4; }, std::chrono::seconds(20));
    const bool back = RunLoopUntil(
        [&] {
          return grid.Windows().size() == kChannels &&
                 std::all_of(grid.Windows().begin(), grid.Windows().end(),
                             [](const auto& w) { return w->GetStats().shown > 0; });
        },
        std::chrono::duration_cast<std::chrono::seconds>(kPhase - kRestartAt - std::chrono::seconds(5)));
    const double reconnectSeconds = std::chrono::duration<double>(Clock::now() - dropped).count();
    RunLoopFor(kPhase - (Clock::now() - loadedStart));
    const std::vector<double> loaded = probe.Delays();

    state.counters["idle_p50_ms"] = Percentile(idle, 0.50);
    state.counters["idle_p99_ms"] = Percentile(idle, 0.99);
    state.counters["idle_worst_ms"] = Percentile(idle, 1.0);
    state.counters["loaded_p50_ms"] = Percentile(loaded, 0.50);
    state.counters["loaded_p99_ms"] = Percentile(loaded, 0.99);
    state.counters["loaded_worst_ms"] = Percentile(loaded, 1.0);
    state.counters["probes"] = double(loaded.size());
    state.counters["fps_per_window"] = double(steadyShown) / std::chrono::duration<double>(kRestartAt).count() / kChannels;
    state.counters["cpu_ms_per_frame"] = steadyShown ? steadyCpu * 1000.0 / double(steadyShown) : 0.0;
    state.counters["cpu_cores"] = steadyCpu / std::chrono::duration<double>(kRestartAt).count();
    state.counters["reconnected"] = back ? 1 : 0;
    state.counters["reconnect_s"] = reconnectSeconds;

    QV_cUserDB::SetLogOff();
    QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
    frame.close();
  }
  QV_cUserDB::SetConfirmHook(nullptr);
  QV_cUserDB::SetNoticeHook(nullptr);
}
BENCHMARK(BM_MainWindowLatency16xD1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
