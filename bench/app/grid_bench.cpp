// The video grid under live load, against the same windows without the grid.
//
// Cost: the DVR simulator (its own process, so its work is not counted)
// streams 16 channels of D1 at 30 fps to one site. In turns within one run,
// the site's windows are made and laid out by the grid view, or made the
// same way by a bare wall (a plain widget that places them in the same cells,
// the video library's wall benchmark fed from a site). After a 2 s warm-up,
// 6 s are measured: frames shown per second per window, and the process's
// CPU time per shown frame and per second. Reported: medians of the rounds
// and the median of the rounds' grid-over-bare cost ratios.
//
// Stalls: with the 16 live windows playing in the grid, the view is resized
// between two sizes, or paged down and up (a 3 x 3 grid), 30 times each.
// Each operation is timed from the call until the event loop has handled
// what it caused (layout and repaints): the UI thread's stall.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "QV_cFormView.h"
#include "QV_cRegedit.h"
#include "QV_cUserInfo.h"
#include "QV_cUtil.h"
#include "dvrsim_process.h"
#include "grid_layout.h"
#include "qv_messages.h"
#include "window/QV_c264Wnd.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = DvrsimProcess::kChannels;
constexpr QSize kClient(1319, 960);  // a 4 x 4 grid of 320 x 213 cells
constexpr auto kWarmUp = std::chrono::seconds(2);
constexpr auto kMeasured = std::chrono::seconds(6);
constexpr int kRounds = 6;  // half of them with the grid first
constexpr int kStallOperations = 30;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void RunEventsFor(Clock::duration d) {
  const auto end = Clock::now() + d;
  while (Clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

template <typename Pred>
bool RunEventsUntil(Pred done, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    RunEventsFor(std::chrono::milliseconds(10));
  }
  return true;
}

// The bare wall: the grid's set-up of each window, placed in the grid's cells.
class BareWall : public QWidget, public QV_cRegedit {
 public:
  BareWall() {
    resize(kClient);
    show();
    OnInitDialog();
  }
  ~BareWall() override { windows.clear(); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != UM_ADD_DVR_WINDOWS || lParam == 0) return 0;
    auto* site = FromParam<QV_cUserInfo>(lParam);
    const int kind = int(wParam);
    const QSize grid(4, 4);
    const QSize cell = grid_layout::CellSize(size(), grid);
    for (int i = 0; i < site->GetVideoChCount(kind); ++i) {
      auto wnd = std::make_unique<QV_c264Wnd>(this);
      wnd->SetLive();
      wnd->SetInfo(site);
      wnd->InitWnd(0);
      wnd->SetSubID(site->GetChID(kind, i));
      wnd->SetTitle(QString::asprintf("Bench [CH% 2d]", i + 1));
      wnd->InitEnvironment(kind, QV_cUtil::GetCurrPath(1));
      wnd->SetType(QV_c264Wnd::kStreamMode, this);
      wnd->setGeometry(QRect(grid_layout::CellPosition(i, size(), grid, cell), cell - QSize(1, 1)));
      wnd->show();
      site->Set264_Live(wnd.get(), i);
      windows.push_back(std::move(wnd));
    }
    return 0;
  }
  std::vector<std::unique_ptr<QV_c264Wnd>> windows;
};

// One site connected to the simulator, live on every channel.
class LiveSite {
 public:
  explicit LiveSite(std::uint16_t port) : site_(nullptr, 3) {
    site_.m_strName = "Bench";
    site_.m_strKind = "3";
    site_.m_strAddress = "127.0.0.1";
    site_.m_nCmdPort = port;
    site_.m_strUserID = "admin";
    site_.m_strPassword = "1234";
  }
  ~LiveSite() { site_.DisConnect(0); }
  bool Open() {
    site_.Connect(0);
    if (!RunEventsUntil([&] { return site_.GetStatus() == 2 && site_.m_nPending == -1; }, std::chrono::seconds(20)))
      return false;
    site_.Connect(1);
    return true;
  }

 private:
  QV_cUserInfo site_;
};

struct Load {
  double fps = 0, cpuMsPerFrame = 0, cpuCores = 0;
  std::uint64_t dropped = 0;
};

// Measures the windows while they play.
template <typename Windows>
Load Measure(const Windows& windows) {
  RunEventsFor(kWarmUp);
  std::vector<std::uint64_t> before;
  for (const auto& w : windows) before.push_back(w->GetStats().shown);
  const double cpuBefore = ProcessCpuSeconds();
  RunEventsFor(kMeasured);
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const double seconds = std::chrono::duration<double>(kMeasured).count();
  Load load;
  std::uint64_t shown = 0;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const auto stats = windows[i]->GetStats();
    shown += stats.shown - before[i];
    load.dropped += stats.droppedByBound;
  }
  load.fps = double(shown) / seconds / double(windows.size());
  load.cpuMsPerFrame = shown ? cpu * 1000.0 / double(shown) : 0.0;
  load.cpuCores = cpu / seconds;
  return load;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_GridVsBareWall16xD1(benchmark::State& state) {
  DvrsimProcess dvr;
  if (!dvr.Start()) return state.SkipWithError("dvrsim did not start");
  std::vector<double> bareMs, gridMs, bareCores, gridCores, bareFps, gridFps;
  double dropped = 0;
  auto runBare = [&] {
    BareWall wall;
    LiveSite site(dvr.Port());
    if (!site.Open() || !RunEventsUntil([&] { return wall.windows.size() == kChannels; }, std::chrono::seconds(20)))
      return false;
    const Load load = Measure(wall.windows);
    bareMs.push_back(load.cpuMsPerFrame);
    bareCores.push_back(load.cpuCores);
    bareFps.push_back(load.fps);
    dropped += double(load.dropped);
    return true;
  };
  auto runGrid = [&] {
    QV_cFormView view;
    view.OnInitialUpdate();
    view.resize(kClient);
    view.show();
    LiveSite site(dvr.Port());
    if (!site.Open() || !RunEventsUntil([&] { return view.Windows().size() == kChannels; }, std::chrono::seconds(20)))
      return false;
    const Load load = Measure(view.Windows());
    gridMs.push_back(load.cpuMsPerFrame);
    gridCores.push_back(load.cpuCores);
    gridFps.push_back(load.fps);
    dropped += double(load.dropped);
    view.Teardown();
    return true;
  };
  for (auto _ : state) {
    // Alternating which goes first, so neither gains from the other's warm caches.
    for (int round = 0; round < kRounds; ++round) {
      const bool ok = round % 2 ? runGrid() && runBare() : runBare() && runGrid();
      if (!ok) return state.SkipWithError("the windows did not come");
    }
  }
  state.counters["bare_cpu_ms_per_frame"] = Median(bareMs);
  state.counters["grid_cpu_ms_per_frame"] = Median(gridMs);
  // Paired by round: both ran under the same machine load.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < gridMs.size() && i < bareMs.size(); ++i) ratios.push_back(gridMs[i] / bareMs[i]);
  state.counters["grid_over_bare"] = Median(ratios);
  state.counters["bare_cpu_cores"] = Median(bareCores);
  state.counters["grid_cpu_cores"] = Median(gridCores);
  state.counters["bare_fps"] = Median(bareFps);
  state.counters["grid_fps"] = Median(gridFps);
  state.counters["dropped_bound"] = dropped;
}
BENCHMARK(BM_GridVsBareWall16xD1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Times op kStallOperations times while 16 live windows play in the grid.
template <typename Setup, typename Op>
void MeasureStalls(benchmark::State& state, Setup setup, Op op) {
  DvrsimProcess dvr;
  if (!dvr.Start()) return state.SkipWithError("dvrsim did not start");
  for (auto _ : state) {
    QV_cFormView view;
    view.OnInitialUpdate();
    view.resize(kClient);
    view.show();
    LiveSite site(dvr.Port());
    if (!site.Open() || !RunEventsUntil([&] { return view.Windows().size() == kChannels; }, std::chrono::seconds(20)))
      return state.SkipWithError("the grid got no windows");
    setup(view);
    RunEventsFor(kWarmUp);
    std::vector<double> stalls, work;
    for (int i = 0; i < kStallOperations; ++i) {
      const auto start = Clock::now();
      const double cpuStart = ThreadCpuSeconds();
      op(view, i);
      QCoreApplication::processEvents();  // the layout's repaints
      stalls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      work.push_back((ThreadCpuSeconds() - cpuStart) * 1000.0);
      RunEventsFor(std::chrono::milliseconds(100));
    }
    state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["stall_median_ms"] = Median(stalls);
    // The UI thread's own CPU time in the operation: what it cost without
    // the waits for a CPU on a busy machine.
    state.counters["ui_cpu_max_ms"] = *std::max_element(work.begin(), work.end());
    state.counters["ui_cpu_median_ms"] = Median(work);
    view.Teardown();
  }
}

void BM_GridResizeStall16xD1(benchmark::State& state) {
  MeasureStalls(
      state, [](QV_cFormView&) {},
      [](QV_cFormView& view, int i) { view.resize(i % 2 ? kClient : QSize(1000, 700)); });
}
BENCHMARK(BM_GridResizeStall16xD1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_GridPageStall16xD1(benchmark::State& state) {
  MeasureStalls(
      state,
      [](QV_cFormView&) {
        QPoint threeByThree(3, 3);  // 16 windows: two rows hidden
        QV_cUserDB::QVMessage(UM_SET_LAYOUT, 1, AsLParam(&threeByThree));
      },
      [](QV_cFormView&, int i) {
        const UINT page = i % 2 ? UM_BTN_PAGE_UP : UM_BTN_PAGE_DOWN;
        QV_cUserDB::QVMessage(page, page, 0);
      });
}
BENCHMARK(BM_GridPageStall16xD1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("KARV_HOME", KARV_PROGRAM_DIR);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
