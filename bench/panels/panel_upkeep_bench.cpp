// The side panel with a full address book: 127 DVRs in the tree, 32 of them
// connected (report and live) to simulated DVRs, the other 95 to be
// connected automatically at an address that refuses at once, so every
// reconnection pass asks for a connection.
//
// Upkeep stall: a 1 ms heartbeat timer on the user-interface thread; the
// longest gap between beats (less the period), and the most CPU time the
// thread spent between two beats, while the panel's keep-alive and
// reconnection run for 15 s, against the same without them (the panel gone,
// the connections still up). Nothing of the keep-alive or the
// reconnection should run on that thread but their broadcasts and the
// short calls they hand to it.
// Repaint: the time of one full repaint of the tree (all groups open,
// 1000 pixels high, statuses mixed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cCoolDialogBar.h"
#include "QV_cUpdateData.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "dvr_simulator.h"
#include "site_schema.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kSites = 127;
constexpr int kGroups = 8;
constexpr int kConnected = 32;
constexpr int kSimulators = 8;  // four connected sites each

void Pump(Clock::duration d) {
  const auto end = Clock::now() + d;
  while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename Pred>
bool PumpUntil(Pred done, Clock::duration limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// CPU time of the calling thread, in nanoseconds.
qint64 ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Stalls {
  double wallMs = 0;  // longest gap between beats, less the period
  double busyMs = 0;  // most CPU time the thread spent between two beats
};

// A 1 ms timer beats on the user-interface thread while its loop runs for d.
// The wall gap also counts time the machine gave to other programs; the CPU
// time between beats is what the thread itself was busy with.
Stalls MeasureStalls(Clock::duration d) {
  QTimer beat;
  beat.setTimerType(Qt::PreciseTimer);
  beat.setInterval(1);
  QElapsedTimer clock;
  qint64 last = 0, lastCpu = 0, longest = 0, busiest = 0;
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const qint64 cpu = ThreadCpuNs();
    if (last) {
      longest = std::max(longest, now - last);
      busiest = std::max(busiest, cpu - lastCpu);
    }
    last = now;
    lastCpu = cpu;
  });
  clock.start();
  beat.start();
  Pump(d);
  return {std::max(0.0, double(longest) / 1e6 - 1.0), double(busiest) / 1e6};
}

// A program folder with the address book, an administrator logged on, and
// the simulated DVRs.
class Book {
 public:
  Book() {
    qputenv("KARV_HOME", dir_.path().toUtf8());
    const std::filesystem::path root = dir_.path().toStdString();
    std::filesystem::create_directories(root / "db");
    std::filesystem::create_directory_symlink(std::filesystem::path(KARV_PROGRAM_DIR) / "Icon", root / "Icon");
    auto db = CreateSiteDatabase(root / "db/db.mdb");
    dvrsim::SimConfig config;
    config.userId = "admin";
    config.password = "1234";
    const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
    for (int ch = 0; ch < 4; ++ch) config.channel.push_back({.stream = stream, .rateCode = 4});  // 1 fps
    for (int i = 0; i < kSimulators; ++i) {
      dvrs_.push_back(std::make_unique<dvrsim::DvrSimulator>(config));
      dvrs_.back()->Start();
    }
    for (int g = 0; g < kGroups; ++g) db->Exec("INSERT INTO [Group] (strName, strMap) VALUES (?, '')", {Group(g)});
    for (int i = 0; i < kSites; ++i) {
      const bool live = i % 4 == 0;  // spread over the groups
      const int port = live ? dvrs_[std::size_t(i / 4 % kSimulators)]->Port() : 1;
      db->Exec(
          "INSERT INTO UserInfo (nDvrKind, strGroupName, strName, strAdress, str_nID, strId, strPwd, nCmdPort, "
          "nDataPort) VALUES ('2', ?, ?, '127.0.0.1', ?, 'admin', '1234', ?, '1')",
          {Group(i % kGroups), QString("DVR %1").arg(i, 3, 10, QChar('0')), QString("k%1").arg(i),
           QString::number(port)});
    }
    const QString admin[3] = {"admin", "", "0"};
    QV_cUserDB::SetLogOn(admin);
    QV_cUserDB::SetNoticeHook([](const QString&) {});
  }
  ~Book() {
    QV_cUserDB::SetLogOff();
    QV_cUserDB::SetNoticeHook(nullptr);
    qunsetenv("KARV_HOME");
  }
  static QString Group(int g) { return QString("Group %1").arg(g + 1); }

 private:
  QTemporaryDir dir_;
  std::vector<std::unique_ptr<dvrsim::DvrSimulator>> dvrs_;
};

// The facade and the panel docked in a main window.
struct PanelUnderTest {
  explicit PanelUnderTest(QV_cUpdateData& data) {
    frame.setCentralWidget(new QWidget);
    panel = new QV_cControlDlg;
    panel->SetUpdateDataWnd(&data);
    bar = new QV_cCoolDialogBar;
    bar->Create(&frame, panel, "Connect View");
    frame.addDockWidget(Qt::RightDockWidgetArea, bar);
    frame.resize(1200, 1600);
    frame.show();
    frame.resizeDocks({bar}, {260}, Qt::Horizontal);
    QCoreApplication::processEvents();
  }
  QMainWindow frame;
  QV_cControlDlg* panel;
  QV_cCoolDialogBar* bar;
};

// The 32 DVRs on simulators, report and live.
bool ConnectLiveSites(QV_cUpdateData& data) {
  std::vector<QV_cUserInfo*> live;
  for (int i = 0; i < kSites; i += 4) live.push_back(data.GetInfo(QString("k%1").arg(i)));
  for (QV_cUserInfo* site : live) site->Connect(0);
  if (!PumpUntil([&] { return std::all_of(live.begin(), live.end(), [](auto* s) { return s->GetStatus() >= 2 && s->m_nPending < 0; }); }, 60s))
    return false;
  for (QV_cUserInfo* site : live) {
    if (site->GetStatus() == 2) site->Connect(1);
  }
  return PumpUntil([&] { return std::all_of(live.begin(), live.end(), [](auto* s) { return s->GetStatus() == 4; }); }, 60s);
}

void BM_UpkeepUiStall(benchmark::State& state) {
  for (auto _ : state) {
    Book book;
    QV_cUpdateData data;
    auto panel = std::make_unique<PanelUnderTest>(data);
    if (!ConnectLiveSites(data)) return state.SkipWithError("the simulated DVRs did not connect");
    Pump(2s);
    const Stalls withUpkeep = MeasureStalls(15s);
    int fails = 0;
    for (int i = 0; i < kSites; ++i) fails += data.GetInfo_s(i)->m_nConnectFail;
    int live = 0;
    for (int i = 0; i < kSites; ++i) live += data.GetInfo_s(i)->GetStatus() == 4 ? 1 : 0;
    panel.reset();  // stops the keep-alive and the reconnection
    const Stalls without = MeasureStalls(5s);
    state.counters["stall_wall_ms"] = withUpkeep.wallMs;
    state.counters["stall_busy_ms"] = withUpkeep.busyMs;
    state.counters["no_upkeep_stall_wall_ms"] = without.wallMs;
    state.counters["no_upkeep_stall_busy_ms"] = without.busyMs;
    state.counters["connects_refused"] = fails;
    state.counters["dvrs_live_after"] = live;
    for (int i = 0; i < kSites; ++i) data.GetInfo_s(i)->DisConnect(0);
  }
}
BENCHMARK(BM_UpkeepUiStall)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TreeRepaint(benchmark::State& state) {
  Book book;
  QV_cUpdateData data;
  PanelUnderTest panel(data);
  QV_cConnectView* tree = panel.panel->GetConnectView();
  // Every group open; statuses of every kind.
  for (int g = 1; g < data.GetGroupCount(); ++g) {
    if (!tree->GetGroupStatus(g)) {
      tree->OpenObject(g, -1);
    }
  }
  for (int i = 0; i < kSites; ++i) data.GetInfo_s(i)->m_nStatus = (i % 5 == 0) ? 4 : (i % 5 == 1) ? 1 : 0;
  tree->OpenObject(0, -1);
  tree->resize(tree->width(), 1000);
  QCoreApplication::processEvents();
  state.counters["rows"] = tree->GetRowCount();
  state.counters["rows_shown"] = std::min(tree->GetRowCount(), 1000 / TreeRows::kRowHeight + 1);
  for (auto _ : state) tree->repaint();
  for (int i = 0; i < kSites; ++i) data.GetInfo_s(i)->m_nStatus = 0;
}
BENCHMARK(BM_TreeRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
