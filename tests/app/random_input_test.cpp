// The whole main window under random input: the real widgets, offscreen,
// against two simulated DVRs (4 and 16 channels, 20 live windows) that are
// killed, hung and restarted at random. A walk fails on a sanitizer report
// (the process ends), on a user-interface thread that stops answering for
// more than 5 s of its own (time a busy machine kept it off a processor or
// in uninterruptible sleep does not count), and on more windows open at once
// than an operator could have asked for. Each walk ends with a line of what
// it reached: the log-on dialog, log-offs and log-ons, the user and
// create-group pop-ups, the setting window, the playback windows and their
// control bar.
//
// CI walks a few fixed seeds. By hand:
//   KARV_WALK_SEED=n        one walk with that seed (the fixed ones otherwise)
//   KARV_WALK_SECONDS=s     its length (40 s by default)
//   KARV_WALK_REPLAY=file   the steps of a walk's log instead of random ones
// Each walk prints its seed and the path of its log, one step a line; a log
// shortened by hand replays as well.
#include <QCalendarWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <fstream>
#include <limits>

#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cFormView.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cSearchView.h"
#include "QV_cTabView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "frame_test_support.h"
#include "QV_cCalender.h"
#include "popup_choosers.h"
#include "random_walk_fixture.h"
#include "search_bars.h"
#include "shots.h"
#include "window/QV_c264Wnd.h"

namespace {

constexpr std::uint32_t kSeeds[] = {11, 2024, 77};
constexpr int kDefaultSeconds = 40;

dvrsim::SimConfig Cameras(int channels, int rateCode) {
  dvrsim::SimConfig config = SimulatedDvr(channels);
  const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
  for (int ch = 0; ch < channels; ++ch)
    config.channel.push_back({.stream = stream, .rateCode = rateCode, .playbackSeconds = 60});
  config.reportPeriod = std::chrono::milliseconds(1000);
  // Recordings every minute of every day: a search the walk makes finds
  // something to play back.
  config.hourMap.bytes.fill(0xFF);
  config.minuteMap.bytes.fill(0xFF);
  config.dayMask = 0x7FFFFFFF;
  return config;
}

// Runs the event loop until done() holds, for as long as progress() keeps
// reaching new highs: false once kSetUpStall passed without one. A slow
// machine gets the time it needs; a set-up that stopped moving fails.
constexpr auto kSetUpStall = std::chrono::seconds(30);
bool WaitOnProgress(const std::function<bool()>& done, const std::function<int()>& progress) {
  int best = progress();
  auto lastGain = std::chrono::steady_clock::now();
  bool stalled = false;
  WaitFor(
      [&] {
        if (done()) return true;
        if (const int now = progress(); now > best) {
          best = now;
          lastGain = std::chrono::steady_clock::now();
        }
        stalled = std::chrono::steady_clock::now() - lastGain > kSetUpStall;
        return stalled;
      },
      std::numeric_limits<int>::max());
  return !stalled;
}

std::string LogFolder() {
  QString dir = qEnvironmentVariable("KARV_SHOTS_DIR");
  if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + "/random_walk_logs";
  QDir().mkpath(dir);
  return dir.toStdString();
}

// Two DVRs in one group, both live in the grid: 4 + 16 windows.
class RandomInputTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    small_ = std::make_unique<dvrsim::DvrSimulator>(Cameras(4, 3));
    large_ = std::make_unique<dvrsim::DvrSimulator>(Cameras(16, 4));
    small_->Start();
    large_->Start();
    AddGroup("Harbour");
    AddDvr("Harbour", "Quay", "quay", small_->Port(), "2");
    AddDvr("Harbour", "Pier", "pier", large_->Port(), "3");
    // The pop-ups' file and folder choosers answer "cancelled": no walk
    // wanders the machine's own folders.
    popupchooser::SetChoosers([](QWidget*, const QString&) { return QString(); },
                              [](QWidget*, const QString&) { return QString(); });
    QV_cUserDB::SetConfirmHook([this](const QString& title, const QString&) { return walk_ && walk_->Answer(title); });
  }

  void TearDown() override {
    walk_.reset();
    FrameTest::TearDown();
    popupchooser::SetChoosers(nullptr, nullptr);
    large_.reset();
    small_.reset();
  }

  // Both DVRs live, 20 windows. With playback the 4-channel DVR comes first
  // and its recordings play (StartPlayback) before the 16-channel DVR's
  // windows open, so that all four playback windows show on the grid's
  // first page: 24 windows.
  void OpenLive(bool withPlayback = false) {
    CMainFrame& frame = OpenFrame({1400, 900});
    frame.activateWindow();
    QV_cUpdateData& data = *frame.GetUpdateData();
    const auto progress = [this] { return SetUpProgress(); };
    const int quay = DvrIndex("Quay");
    for (int n : withPlayback ? std::vector<int>{quay, 1 - quay} : std::vector<int>{0, 1}) {
      QV_cUserInfo* site = data.GetInfo(1, n);
      ASSERT_TRUE(site);
      site->Connect(0);
      ASSERT_TRUE(WaitOnProgress([&] { return site->GetStatus() >= 2 && site->m_nPending < 0; }, progress))
          << "DVR " << n << " logged in: status " << site->GetStatus();
      if (site->GetStatus() < 4) site->Connect(1);
      if (withPlayback && n == quay) {
        ASSERT_TRUE(WaitOnProgress([&] { return WindowCount(site->GetID()) == 4; }, progress)) << "live windows";
        ASSERT_NO_FATAL_FAILURE(StartPlayback());
      }
    }
    const std::size_t windows = withPlayback ? 24 : 20;
    ASSERT_TRUE(WaitOnProgress([&] { return frame.GetFormView()->Windows().size() == windows; }, progress))
        << frame.GetFormView()->Windows().size() << " windows";
  }
  // The grid's windows of a DVR id (live) or id + 128 (playback).
  int WindowCount(int id) const {
    const auto& windows = frame_->GetFormView()->Windows();
    return int(std::count_if(windows.begin(), windows.end(), [&](const auto& w) { return w->GetID() == id; }));
  }

  // Plays back the 4-channel DVR as an operator starts it: the Search tab,
  // today in the drop-down calendar, an hour and a minute, Play; then back
  // to the tree. A walk begins with four playback windows beside the live ones.
  void StartPlayback() {
    QV_cUserInfo* quay = frame_->GetUpdateData()->GetInfo(1, DvrIndex("Quay"));
    const auto progress = [this] { return SetUpProgress(); };
    SelectDvr("Quay");
    ClickTab(QV_cTabView::kSearchTab);
    QV_cSearchView* search = frame_->GetControlDlg()->GetSearchView();
    ASSERT_TRUE(search->isVisible());
    ASSERT_TRUE(WaitOnProgress([&] { return quay->GetStatus() >= 12; }, progress)) << "the search connection";
    QPushButton* dropDown = nullptr;
    for (QPushButton* b : search->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("\u25BC")) dropDown = b;
    ASSERT_TRUE(dropDown);
    Mouse(QTest::MouseClick, dropDown, Qt::LeftButton, {5, 5});
    auto* days = search->GetCalendar()->Calendar()->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_TRUE(days && days->isVisible());
    QTest::keyClick(days, Qt::Key_Return);  // today
    ASSERT_TRUE(WaitOnProgress([&] { return !quay->m_pHourMap.empty(); }, progress)) << "the day's hours";
    Mouse(QTest::MouseClick, search, Qt::LeftButton, search_bars::HourMark(10).center());
    ASSERT_TRUE(WaitOnProgress([&] { return !quay->m_pMinuteMap.empty(); }, progress)) << "the hour's minutes";
    Mouse(QTest::MouseClick, search, Qt::LeftButton, search_bars::MinuteMark(30).center());
    QWidget* play = search->childAt(QPoint(37, 42));
    ASSERT_TRUE(play && play->isEnabled()) << "Play";
    Mouse(QTest::MouseClick, play, Qt::LeftButton, {10, 10});
    const int playbackId = quay->GetID() + QV_cFormView::kPlaybackId;
    ASSERT_TRUE(WaitOnProgress([&] { return WindowCount(playbackId) == 4; }, progress)) << "playback windows";
    ClickTab(0);
  }
  void ClickTab(int tab) {
    QV_cTabView* tabs = frame_->GetControlDlg()->GetTabView();
    Mouse(QTest::MouseClick, tabs, Qt::LeftButton, {tabs->TabRights()[std::size_t(tab)] - 6, 10});
    RunEvents(200);
  }

  // How far the set-up has come: each DVR's connection steps, each window
  // made and each window a frame reached. Bounded, so that only a set-up
  // that moves on reaches new highs.
  int SetUpProgress() const {
    int progress = 0;
    for (int n = 0; n < 2; ++n)
      if (QV_cUserInfo* site = frame_->GetUpdateData()->GetInfo(1, n)) progress += std::max(site->GetStatus(), 0);
    for (const auto& wnd : frame_->GetFormView()->Windows()) {
      const QV_c264Wnd::Stats stats = wnd->GetStats();
      progress += 1 + (stats.decoded + stats.droppedBeforeKey + std::uint64_t(stats.queued) > 0 ? 1 : 0);
    }
    return progress;
  }

  std::vector<WalkDvr> Dvrs() const { return {{small_.get(), small_->Port()}, {large_.get(), large_->Port()}}; }

  // ---- an operator's hands, for a scripted sequence -------------------------------

  // Mouse input as the window system gives it: to the top-level window, which
  // hands it to the widget under the point and closes a pop-up clicked beside.
  static void Mouse(QTest::MouseAction action, QWidget* w, Qt::MouseButton button, QPoint at,
                    Qt::KeyboardModifiers mods = {}) {
    QWidget* top = w->window();
    ASSERT_TRUE(top->windowHandle());
    QTest::mouseEvent(action, top->windowHandle(), button, mods, w->mapTo(top, at));
  }

  QV_cConnectView* Tree() const { return frame_->GetControlDlg()->GetConnectView(); }
  int RowOf(int group, int n) const { return TreeRowOf(Tree(), group, n); }
  QPoint RowPoint(int row) const { return TreeRowPoint(Tree(), row); }
  // Right-clicks a row and chooses the menu's n-th entry (from 1, separators
  // and greyed entries not counted; the last when it has fewer).
  void RightClickRowAndChoose(int row, int n) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, n] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      timer->stop();
      timer->deleteLater();
      std::vector<QAction*> entries;
      for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled()) entries.push_back(a);
      if (entries.empty()) {
        menu->close();
        return;
      }
      menu->setActiveAction(entries[std::size_t(std::min<int>(n, int(entries.size())) - 1)]);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start();
    Mouse(QTest::MouseClick, Tree(), Qt::RightButton, RowPoint(row));  // the menu runs inside the press
    RunEvents(300);

  }
  void ClickRow(int row) {
    Mouse(QTest::MouseClick, Tree(), Qt::LeftButton, RowPoint(row));
    RunEvents(200);
  }
  void DoubleClickRow(int row) {
    Mouse(QTest::MouseDClick, Tree(), Qt::LeftButton, RowPoint(row));
    RunEvents(200);
  }
  // The DVR's place in its group (the tree lists them by name).
  int DvrIndex(const QString& name) const {
    for (int n = 0; n < frame_->GetUpdateData()->GetGroupCount(1); ++n)
      if (frame_->GetUpdateData()->GetInfo(1, n)->m_strName == name) return n;
    return -1;
  }
  // The DVR's row, opening its group first when it is closed.
  int DvrRow(const QString& name) {
    if (RowOf(1, DvrIndex(name)) < 0) DoubleClickRow(RowOf(1, -1));
    return RowOf(1, DvrIndex(name));
  }
  void SelectDvr(const QString& name) { ClickRow(DvrRow(name)); }
  // Presses a tool button once it is enabled, as the operator sees it (the
  // tool bar's one-second tick enables Setting-DVR for the DVR selected).
  void PressTool(int button) {
    QWidget* tool = frame_->GetMenuView()->Button(button);
    WaitFor([&] { return tool->isEnabled(); }, 3000);
    Mouse(QTest::MouseClick, tool, Qt::LeftButton, {20, 20});
    RunEvents(300);
  }
  QWidget* Grid() const { return frame_->GetFormView(); }
  void ClickVideoCell(int k) {
    const auto& windows = frame_->GetFormView()->Windows();
    std::vector<QV_c264Wnd*> shown;
    for (const auto& w : windows)
      if (w->isVisible() && w->parentWidget() == Grid()) shown.push_back(w.get());
    ASSERT_FALSE(shown.empty());
    Mouse(QTest::MouseClick, shown[std::size_t(k) % shown.size()], Qt::LeftButton, {20, 20});
    RunEvents(200);
  }
  // Presses a key where the operator's focus is.
  void PressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) target = frame_.get();
    QTest::keyClick(target, key);
    RunEvents(200);
  }
  // The screen as the operator sees it (saved when KARV_SHOTS_DIR names a folder).
  void Shot(const QString& name) { SaveShot(ScreenImage(frame_.get()), name); }


  std::unique_ptr<dvrsim::DvrSimulator> small_;
  std::unique_ptr<dvrsim::DvrSimulator> large_;
  std::unique_ptr<RandomWalk> walk_;
};

class RandomWalkTest : public RandomInputTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(RandomWalkTest, TheProgramOutlivesRandomInputAndFailingDvrs) {
  RandomWalk::Options options;
  options.seed = GetParam();
  if (qEnvironmentVariableIsSet("KARV_WALK_SEED")) {
    if (GetParam() != kSeeds[0]) GTEST_SKIP() << "one walk: the seed KARV_WALK_SEED names";
    options.seed = qEnvironmentVariable("KARV_WALK_SEED").toUInt();
  }
  options.length = std::chrono::seconds(qEnvironmentVariableIntValue("KARV_WALK_SECONDS"));
  if (options.length.count() <= 0) options.length = std::chrono::seconds(kDefaultSeconds);
  options.logPath = LogFolder() + "/walk_" + std::to_string(options.seed) + ".log";
  if (const QString replay = qEnvironmentVariable("KARV_WALK_REPLAY"); !replay.isEmpty()) {
    std::ifstream in(replay.toStdString());
    ASSERT_TRUE(in) << "cannot read " << replay.toStdString();
    for (std::string line; std::getline(in, line);)
      if (auto step = ParseStep(line)) options.replay.push_back(*step);
    options.logPath += ".replay";
  }
  RecordProperty("seed", int(options.seed));
  ASSERT_NO_FATAL_FAILURE(OpenLive(true));

  walk_ = std::make_unique<RandomWalk>(*frame_, Dvrs(), options);
  const std::vector<std::string> faults = walk_->Run();
  for (const std::string& fault : faults) ADD_FAILURE() << fault << " (seed " << options.seed << ", log " << options.logPath << ")";

  // The walk left a working program: the address book is not empty and
  // the DVRs, back again, can be watched.
  EXPECT_GE(DvrCount(*frame_), 1);
  EXPECT_TRUE(frame_->isVisible());
}

// One seed a test, so that a failure names its seed (KARV_WALK_SEED runs a
// chosen one under the first name).
INSTANTIATE_TEST_SUITE_P(FixedSeeds, RandomWalkTest, ::testing::ValuesIn(kSeeds),
                         [](const auto& info) { return "seed_" + std::to_string(info.param); });

}  // namespace

namespace {

// The sequence in which a DVR's drop crashed the program, as an operator did
// it with both DVRs live and 20 windows in the grid: focus moved between the
// grid, the tree, the pop-ups and the setting windows, the grid laid out
// again and again, the windows removed and made again by a drop and a
// reconnection; then the keep-alive drops the 16-channel DVR.
TEST_F(RandomInputTest, ADvrDroppedAfterTheFocusMovedAroundLeavesTheProgramRunning) {
  ASSERT_NO_FATAL_FAILURE(OpenLive());
  QV_cUpdateData& data = *frame_->GetUpdateData();
  QV_cUserInfo* pier = data.GetInfo(1, DvrIndex("Pier"));  // 16 channels; Quay has 4
  ASSERT_TRUE(pier);

  // 1. The grid, the group's menu, the pop-up button, the tree's menus.
  ASSERT_NO_FATAL_FAILURE(ClickVideoCell(0));
  RightClickRowAndChoose(RowOf(1, -1), 4);
  PressTool(QV_cMenuView::kPopup);  // the side panel goes and the grid widens...
  ASSERT_NO_FATAL_FAILURE(ClickVideoCell(5));
  PressTool(QV_cMenuView::kPopup);  // ...and comes back
  DoubleClickRow(RowOf(1, -1));
  RightClickRowAndChoose(RowOf(0, -1), 1);
  RightClickRowAndChoose(RowOf(0, -1), 5);

  // 2. The setting window of the 16-channel DVR; the screen division.
  SelectDvr("Pier");
  PressTool(QV_cMenuView::kSettingDvr);
  PressTool(QV_cMenuView::kWindowCell);
  PressKey(Qt::Key_Return);
  Shot("drop_sequence_setting_window");


  // 3. The 4-channel DVR dies and comes back slow to log in.
  small_->Stop();
  small_->SetFault({.mode = dvrsim::FaultMode::SilentGreeting});
  small_->Start(Dvrs()[0].port);
  Mouse(QTest::MousePress, Grid(), Qt::LeftButton, {20, 20});  // beside the division pop-up: it closes
  Mouse(QTest::MousePress, Grid(), Qt::LeftButton, {20, 20});
  Mouse(QTest::MouseMove, Grid(), Qt::LeftButton, {Grid()->width() / 2, Grid()->height() / 2});
  Mouse(QTest::MouseRelease, Grid(), Qt::LeftButton, {Grid()->width() - 60, Grid()->height() - 20});
  SelectDvr("Pier");
  PressTool(QV_cMenuView::kSettingDvr);
  PressTool(QV_cMenuView::kSession);  // "Log out?" answered no
  RightClickRowAndChoose(DvrRow("Quay"), 6);
  SelectDvr("Quay");
  PressTool(QV_cMenuView::kSettingDvr);
  PressKey(Qt::Key_Up);
  QWheelEvent wheel(QPointF(Grid()->width() / 2, Grid()->height() / 2),
                    Grid()->mapToGlobal(QPointF(Grid()->width() / 2, Grid()->height() / 2)), {}, {0, -120},
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Grid(), &wheel);
  Mouse(QTest::MouseClick, Grid(), Qt::LeftButton, {Grid()->width() - 5, Grid()->height() / 2});
  RunEvents(5000);
  small_->SetFault({});
  SelectDvr("Pier");
  PressTool(QV_cMenuView::kSettingDvr);
  ASSERT_NO_FATAL_FAILURE(ClickVideoCell(3));

  // 4. The 16-channel DVR dies and is restarted, its settings then sent in
  // pieces; meanwhile a key, the 4-channel DVR's configuration and three
  // clicks in the middle of the screen.
  large_->Stop();
  large_->SetSettingFault({.mode = dvrsim::SettingFault::OneByteWrites});
  large_->Start(Dvrs()[1].port);
  PressKey(Qt::Key_Space);
  RightClickRowAndChoose(DvrRow("Quay"), 10);
  Shot("drop_sequence_configuration");
  // Three quick clicks in the middle of the grid: a click, a double click
  // (the window under them floats out as a window of its own), a click.
  Mouse(QTest::MouseClick, Grid(), Qt::LeftButton, Grid()->rect().center());
  Mouse(QTest::MouseDClick, Grid(), Qt::LeftButton, Grid()->rect().center());
  RunEvents(300);
  Shot("drop_sequence_before_the_drop");

  // The keep-alive notices the drop and the grid removes the DVR's windows.
  EXPECT_TRUE(WaitFor([&] { return pier->GetStatus() < 4; }, 30000)) << "the drop was noticed";
  RunEvents(3000);
  for (QWidget* w : QApplication::allWidgets()) {
    QWidget* recorded = w->focusWidget();
    EXPECT_TRUE(!recorded || recorded == w || w->isAncestorOf(recorded));
  }
  EXPECT_TRUE(frame_->isVisible());
  Shot("drop_sequence_after_the_drop");
}

}  // namespace
