// The video window under load and its frame pacing, measured on real windows.
//
// Wall: sixteen live windows of a 4x4 grid are fed D1 frames at 30 fps each
// by a feeder thread (the receive threads' part), for 10 s. Reported: frames
// shown per second per window (steady state, last 8 s), frames dropped by the
// queue bound, and the windows' CPU time per shown frame: the process's, less
// the feeder thread's (it stands for the receive threads, which are measured
// on their own), split into the user-interface thread and the play threads.
//
// Pacing: one window plays a stream at each rate code, as a local file (the
// steady schedule) and live (fed at the rate). A poller timestamps every
// shown frame; reported are the mean shown interval, its standard deviation
// and the mean error against the interval of the pacing table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gop_stream_fixture.h"
#include "pacing/frame_rate_table.h"
#include "record/QV_c01_HeadInfo.h"
#include "window/QV_c264Wnd.h"

namespace {

using Clock = std::chrono::steady_clock;
using Unit = AccessUnit;

std::vector<Unit> AccessUnits(const std::string& name) { return ReadAccessUnits(FixtureStreamPath(name)); }

QString ProgramFolder() { return QString(KARV_PROGRAM_DIR) + "/"; }

std::unique_ptr<QV_c264Wnd> LiveWindow(QWidget& owner, int id, QRect place) {
  auto wnd = std::make_unique<QV_c264Wnd>(&owner);
  wnd->SetLive();
  wnd->InitWnd(0);
  wnd->SetTitle(QString::asprintf("Bench [CH%2d]", id + 1));
  wnd->InitEnvironment(id, ProgramFolder());
  wnd->setGeometry(place);
  wnd->show();
  wnd->SetType(QV_c264Wnd::kStreamMode, &owner);
  return wnd;
}

void RunEventsFor(Clock::duration d) {
  const auto end = Clock::now() + d;
  while (Clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
double ThreadCpuSeconds(std::thread& thread) {
  clockid_t clock{};
  return pthread_getcpuclockid(thread.native_handle(), &clock) == 0 ? CpuSeconds(clock) : 0.0;
}

// Runs the event loop as an application does, asleep until an event comes
// (the polling loop of RunEventsFor would bill its own wake-ups to the wall).
void ExecEventsFor(Clock::duration d) {
  QEventLoop loop;
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(d), &loop, &QEventLoop::quit);
  loop.exec();
}

// Pushes frames into windows at a fixed interval each, the windows' start
// times spread evenly over one interval (as channels interleave on a link).
class Feeder {
 public:
  Feeder(std::vector<QV_c264Wnd*> windows, const std::vector<Unit>& units, double intervalMs, int rateCode, bool pal)
      : windows_(std::move(windows)), units_(units), interval_(intervalMs), rateCode_(rateCode), pal_(pal) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Feeder() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::uint64_t Pushed() const { return pushed_; }
  // The feeder's own CPU time: the benchmark's, not the windows'.
  double CpuSeconds() { return ThreadCpuSeconds(thread_); }

 private:
  void Run() {
    const auto start = Clock::now();
    const std::size_t n = windows_.size();
    std::vector<std::uint64_t> count(n, 0);
    auto due = [&](std::size_t w) {
      const double ms = (double(count[w]) + double(w) / double(n)) * interval_;
      return start + std::chrono::microseconds(std::int64_t(ms * 1000.0));
    };
    while (!stop_) {
      std::size_t next = 0;
      for (std::size_t w = 1; w < n; ++w)
        if (due(w) < due(next)) next = w;
      std::this_thread::sleep_until(due(next));
      if (stop_) break;
      const Unit& unit = units_[count[next] % units_.size()];
      windows_[next]->PushFrame(MakeGop(unit, IsKeyUnit(unit), {rateCode_, pal_}));
      ++count[next];
      ++pushed_;
    }
  }

  std::vector<QV_c264Wnd*> windows_;
  const std::vector<Unit>& units_;
  const double interval_;
  const int rateCode_;
  const bool pal_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> pushed_{0};
  std::thread thread_;
};

// ---- wall ----------------------------------------------------------------------

void BM_VideoWall16xD1(benchmark::State& state) {
  const auto units = AccessUnits("d1_ntsc.264");
  if (units.empty()) return state.SkipWithError("fixture stream missing");
  constexpr int kWindows = 16;
  constexpr auto kWarmUp = std::chrono::seconds(2);
  constexpr auto kMeasured = std::chrono::seconds(8);

  for (auto _ : state) {
    QWidget owner;
    owner.resize(1280, 960);
    owner.show();
    std::vector<std::unique_ptr<QV_c264Wnd>> windows;
    std::vector<QV_c264Wnd*> raw;
    for (int i = 0; i < kWindows; ++i) {
      windows.push_back(LiveWindow(owner, i, QRect((i % 4) * 320, (i / 4) * 240, 319, 239)));
      raw.push_back(windows.back().get());
    }
    Feeder feeder(raw, units, 1000.0 / 30.0, 0, false);
    ExecEventsFor(kWarmUp);
    std::vector<std::uint64_t> shownBefore;
    for (auto* w : raw) shownBefore.push_back(w->GetStats().shown);
    const double cpuBefore = ProcessCpuSeconds();
    const double feederBefore = feeder.CpuSeconds();
    const double uiBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    ExecEventsFor(kMeasured);
    const double ui = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - uiBefore;
    const double feederCpu = feeder.CpuSeconds() - feederBefore;
    const double cpu = ProcessCpuSeconds() - cpuBefore - feederCpu;
    double minFps = 1e9, sumFps = 0;
    std::uint64_t shown = 0, droppedByBound = 0;
    for (int i = 0; i < kWindows; ++i) {
      const auto stats = raw[std::size_t(i)]->GetStats();
      const double fps = double(stats.shown - shownBefore[std::size_t(i)]) /
                         std::chrono::duration<double>(kMeasured).count();
      minFps = std::min(minFps, fps);
      sumFps += fps;
      shown += stats.shown - shownBefore[std::size_t(i)];
      droppedByBound += stats.droppedByBound;
    }
    feeder.Stop();
    state.counters["fps_min"] = minFps;
    state.counters["fps_mean"] = sumFps / kWindows;
    state.counters["dropped_bound"] = double(droppedByBound);
    const double perFrame = shown ? 1000.0 / double(shown) : 0.0;
    // The windows' CPU, the feeder's excluded; split into the user-interface
    // thread (events and painting) and the rest (play threads: decode, scale).
    state.counters["cpu_ms_per_frame"] = cpu * perFrame;
    state.counters["ui_ms_per_frame"] = ui * perFrame;
    state.counters["play_ms_per_frame"] = (cpu - ui) * perFrame;
    state.counters["feeder_ms_per_frame"] = feederCpu * perFrame;
    state.counters["cpu_cores"] = cpu / std::chrono::duration<double>(kMeasured).count();
    state.counters["pushed"] = double(feeder.Pushed());
  }
}
BENCHMARK(BM_VideoWall16xD1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- pacing ---------------------------------------------------------------------

// Timestamps every frame a window shows (polling its counter).
class ShowClock {
 public:
  explicit ShowClock(const QV_c264Wnd& wnd) : wnd_(wnd) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ShowClock() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<double> TimesMs() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return times_;
  }
  std::size_t Count() const { return count_; }

 private:
  void Run() {
    const auto start = Clock::now();
    std::uint64_t last = wnd_.GetStats().shown;
    while (!stop_) {
      const std::uint64_t now = wnd_.GetStats().shown;
      if (now != last) {
        times_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        last = now;
        ++count_;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  const QV_c264Wnd& wnd_;
  std::vector<double> times_;
  std::atomic<std::size_t> count_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void ReportIntervals(benchmark::State& state, std::vector<double> times, double expectedMs, std::size_t skip) {
  std::vector<double> intervals;
  for (std::size_t i = skip + 1; i < times.size(); ++i) intervals.push_back(times[i] - times[i - 1]);
  if (intervals.size() < 3) return state.SkipWithError("too few frames shown");
  double mean = 0;
  for (double v : intervals) mean += v;
  mean /= double(intervals.size());
  double var = 0, worst = 0;
  for (double v : intervals) {
    var += (v - mean) * (v - mean);
    worst = std::max(worst, std::abs(v - expectedMs));
  }
  state.counters["interval_ms"] = expectedMs;
  state.counters["shown_mean_ms"] = mean;
  state.counters["stddev_ms"] = std::sqrt(var / double(intervals.size()));
  state.counters["mean_err_ms"] = mean - expectedMs;
  state.counters["worst_err_ms"] = worst;
  state.counters["intervals"] = double(intervals.size());
}

// Intervals measured per rate: about 3 s of frames, at least 8.
std::size_t IntervalsFor(double intervalMs) { return std::max<std::size_t>(8, std::size_t(3000.0 / intervalMs)); }

// Runs the event loop until the window has shown `wanted` frames; false when
// they take more than twice their play time plus 10 s (a window that stopped).
bool WaitForShown(const ShowClock& clock, std::size_t wanted, double intervalMs) {
  const auto deadline =
      Clock::now() + std::chrono::seconds(10) + std::chrono::milliseconds(std::int64_t(2.0 * intervalMs * double(wanted)));
  while (clock.Count() < wanted) {
    if (Clock::now() >= deadline) return false;
    RunEventsFor(std::chrono::milliseconds(20));
  }
  return true;
}

void BM_PacingFile(benchmark::State& state) {
  const int rateCode = int(state.range(0));
  const bool pal = state.range(1) != 0;
  const double interval = pacing::FrameInterval(rateCode + 1, pal);
  const auto units = AccessUnits(pal ? "d1_pal.264" : "d1_ntsc.264");
  if (units.empty()) return state.SkipWithError("fixture stream missing");
  const auto file = std::filesystem::temp_directory_path() /
                    ("karv_pacing_bench_" + std::to_string(rateCode) + (pal ? "p" : "n") + ".264");
  {
    const int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    QV_c01_HeadInfo writer(UniqueFd(fd), file);
    for (const Unit& unit : units) writer.AddData(*MakeGop(unit, IsKeyUnit(unit), {rateCode, pal}));
    writer.Close();
  }
  for (auto _ : state) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QV_c264Wnd wnd(&owner);
    wnd.InitWnd(0);
    wnd.InitEnvironment(0, ProgramFolder());
    wnd.setGeometry(0, 0, 360, 280);
    wnd.show();
    ShowClock clock(wnd);
    wnd.SetFileName(QString::fromStdString(file.string()));
    if (!WaitForShown(clock, IntervalsFor(interval) + 3, interval)) {
      state.SkipWithError("the file stopped playing");
      break;
    }
    ReportIntervals(state, clock.TimesMs(), interval, 2);
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_PacingFile)
    ->ArgNames({"rate", "pal"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_PacingLive(benchmark::State& state) {
  const int rateCode = int(state.range(0));
  const bool pal = state.range(1) != 0;
  const double interval = pacing::FrameInterval(rateCode + 1, pal);
  const auto units = AccessUnits(pal ? "d1_pal.264" : "d1_ntsc.264");
  if (units.empty()) return state.SkipWithError("fixture stream missing");
  const std::size_t hold = std::size_t(pacing::StreamThresholdsFor(rateCode + 1).hold);
  for (auto _ : state) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    auto wnd = LiveWindow(owner, 0, QRect(0, 0, 360, 280));
    ShowClock clock(*wnd);
    Feeder feeder({wnd.get()}, units, interval, rateCode, pal);
    if (!WaitForShown(clock, IntervalsFor(interval) + 3, interval)) {
      state.SkipWithError("the stream stopped showing");
      break;
    }
    feeder.Stop();
    ReportIntervals(state, clock.TimesMs(), interval, 2);
    state.counters["hold"] = double(hold);
  }
}
BENCHMARK(BM_PacingLive)
    ->ArgNames({"rate", "pal"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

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
