// The side panel's pages in the main window against the DVR simulator: the
// event log's "Playback" for a DVR whose search connection is open brings
// the stored date into the Search page with its hour and minute, and Play
// plays that moment; a live recording that cannot be made unticks Save,
// says why once, and is tried again when Save is ticked again.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <ctime>

#include "QV_cCalender.h"
#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cEventManager.h"
#include "QV_cFormView.h"
#include "QV_cListCtrl.h"
#include "QV_cLiveView.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cSearchView.h"
#include "QV_cTabView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "color_ref.h"
#include "frame_test_support.h"
#include "search_bars.h"
#include "shots.h"
#include "tree_rows.h"
#include "window/QV_c264Wnd.h"

namespace {

using dvrsim::ConnectionKind;

class FramePagesTest : public FrameTest {
 protected:
  // Location, North {Gate}, Gate on a simulator with four live cameras that
  // finds recordings every minute of every hour.
  CMainFrame& OpenGate() {
    dvrsim::SimConfig config = SimulatedDvr();
    const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
    for (int ch = 0; ch < 4; ++ch) config.channel.push_back({.stream = stream});
    config.hourMap.bytes.fill(0xFF);
    config.minuteMap.bytes.fill(0xFF);
    dvr_ = std::make_unique<dvrsim::DvrSimulator>(config);
    dvr_->Start();
    AddGroup("North");
    AddDvr("North", "Gate", "k-gate", dvr_->Port());
    CMainFrame& frame = OpenFrame({1400, 1000});
    gate_ = frame.GetUpdateData()->GetInfo("k-gate");
    panel_ = frame.GetControlDlg();
    // The side panel takes its size once the window is laid out; the whole
    // Search page shows.
    EXPECT_TRUE(WaitFor([&] { return panel_->GetSearchView()->height() >= 480; }));
    return frame;
  }
  void TearDown() override {
    if (gate_) gate_->DisConnect(0);
    frame_.reset();
    dvr_.reset();
    FrameTest::TearDown();
  }

  // A click on the tree's row of Gate, as the operator selects it.
  void SelectGate() {
    QV_cConnectView* tree = panel_->GetConnectView();
    for (int row = 0; row < tree->GetRowCount(); ++row) {
      int g = -1, n = -2;
      tree->RowToItem(row, &g, &n);
      if (g == 1 && n == 0) {
        QTest::mouseClick(tree, Qt::LeftButton, {}, {5, (row - tree->GetTopRow()) * TreeRows::kRowHeight + 10});
        return;
      }
    }
    ADD_FAILURE() << "Gate has no row";
  }
  void ChooseTab(int tab) {
    QV_cTabView* tabs = panel_->GetTabView();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->TabRights()[std::size_t(tab)] - 6, 10));
  }
  // The lines a kind of connection received, keep-alive lines left out.
  std::vector<std::string> Lines(ConnectionKind kind) const {
    auto lines = dvr_->ReceivedLines(kind);
    std::erase(lines, std::string("-------\n"));
    return lines;
  }
  // The comment-list rows that start with text.
  int Comments(const QString& text) const {
    int count = 0;
    QTableWidget* list = panel_->GetCommentList();
    for (int row = 0; row < list->rowCount(); ++row) count += list->item(row, 1)->text().startsWith(text) ? 1 : 0;
    return count;
  }

  std::unique_ptr<dvrsim::DvrSimulator> dvr_;
  QV_cUserInfo* gate_ = nullptr;
  QV_cControlDlg* panel_ = nullptr;
};

TEST_F(FramePagesTest, EventLogPlaybackWithTheSearchConnectionOpenShowsTheStoredTime) {
  CMainFrame& frame = OpenGate();
  QV_cSearchView* search = panel_->GetSearchView();
  // An event three days ago at 14:25:59; the Search page shows today.
  const QDate day = QDate::currentDate().addDays(-3);
  std::tm local{};
  local.tm_year = day.year() - 1900;
  local.tm_mon = day.month() - 1;
  local.tm_mday = day.day();
  local.tm_hour = 14;
  local.tm_min = 25;
  local.tm_sec = 59;
  local.tm_isdst = -1;
  const std::time_t event = std::mktime(&local);
  Sql().Exec("INSERT INTO Eventlog (str_nID, strName, ViewTime, pbTime, alarm, vloss, motion, sensor, record) "
             "VALUES ('k-gate', 'Gate', ?, 0, 0, 0, 1, 0, 0)",
             {std::int64_t(event)});

  SelectGate();
  gate_->Connect(0);
  ASSERT_TRUE(WaitFor([&] { return gate_->GetStatus() == 2 && gate_->m_nPending < 0; }));
  ChooseTab(2);  // asks for today's hours: the search connection opens
  ASSERT_TRUE(WaitFor([&] { return gate_->GetStatus() == 12 && gate_->m_pHourMap.size() == 32; }));
  auto* dateField = qobject_cast<QLineEdit*>(search->childAt(80, 226));
  ASSERT_TRUE(dateField);
  ASSERT_EQ(dateField->text(), QDate::currentDate().toString("yyyy-MM-dd"));

  // The event log of that day, and "Playback" from its row's menu.
  QV_cEventManager* events = frame.GetEventManager();
  events->Init(QV_cEventManager::kEventLogTab);
  events->FirstDay()->setDate(day);
  QV_cListCtrl* list = events->EventList();
  ASSERT_TRUE(WaitFor([&] { return list->isVisible() && list->GetItemCount() == 1; }));
  QTimer::singleShot(50, [&] {
    QMenu* menu = frame.EventMenu();
    if (!menu) return;
    ASSERT_FALSE(menu->actions().isEmpty());
    menu->setActiveAction(menu->actions()[0]);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  events->hide();

  // Stored: the event's date, hour and minute, all four channels; the page
  // shows that date, and the bars follow that day and hour.
  EXPECT_EQ(gate_->GetPlayBack(), 0) << "only stored";
  EXPECT_EQ(gate_->m_nStartHour, 14);
  EXPECT_EQ(gate_->m_nStartMinute, 25);
  EXPECT_EQ(search->GetCalendar()->GetCurSel(), day);
  EXPECT_EQ(dateField->text(), day.toString("yyyy-MM-dd"));
  const std::string dayQuery = search_bars::QueryLine(day, -1), minuteQuery = search_bars::QueryLine(day, 14);
  ASSERT_TRUE(WaitFor([&] {
    const auto lines = Lines(ConnectionKind::Search);
    return lines.size() >= 2 && lines[lines.size() - 2] == dayQuery && lines.back() == minuteQuery &&
           gate_->m_pMinuteMap.size() == 32;
  }));
  RunEvents(50);
  const QImage page = search->grab().toImage();
  const QColor chosen = ToQColor(RGB(255, 255, 128));
  EXPECT_EQ(page.pixelColor(search_bars::HourMark(14).topLeft()), chosen);
  EXPECT_EQ(page.pixelColor(search_bars::MinuteMark(25).topLeft()), chosen);
  SaveShot(page, "search_tab_after_event_playback");

  // Play plays that moment.
  QWidget* play = search->childAt(37, 42);
  ASSERT_TRUE(play && play->isEnabled());
  QTest::mouseClick(play, Qt::LeftButton, {}, {10, 10});
  local.tm_sec = 0;
  local.tm_isdst = -1;
  const std::string start = "pback -S -m 15 -t " + std::to_string(std::mktime(&local)) + "\n";
  EXPECT_TRUE(WaitFor([&] {
    const auto lines = Lines(ConnectionKind::Search);
    return std::count(lines.begin(), lines.end(), start) == 1;
  }));
  gate_->StopPlayBack();
}

TEST_F(FramePagesTest, LiveRecordingThatCannotStartUnticksSaveSaysWhyOnceAndIsTriedAgain) {
  CMainFrame& frame = OpenGate();
  QV_cLiveView* live = panel_->GetLiveView();
  const QString savedPath = QV_cUserDB::GetSaveFilePath();
  // The save folder lies under a plain file: no folder can be made there, not even by root.
  QFile blocker(QString::fromStdString((Root() / "blocker").string()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QV_cUserDB::SetSaveFilePath(blocker.fileName() + "/Save/");

  SelectGate();
  gate_->Connect(0);
  ASSERT_TRUE(WaitFor([&] { return gate_->GetStatus() == 2 && gate_->m_nPending < 0; }));
  gate_->Connect(1);
  ASSERT_TRUE(WaitFor([&] { return frame.GetFormView()->Windows().size() == 4; }));
  ChooseTab(1);
  auto* save = live->findChild<QCheckBox*>();
  ASSERT_TRUE(save && save->isEnabled());
  const QString stopped = "Recording stopped: Not a directory (cannot create ";

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(testing::Message() << "attempt " << attempt);
    QTest::mouseClick(save, Qt::LeftButton, {}, {7, 7});
    ASSERT_TRUE(WaitFor([&] { return Comments(stopped) == attempt; }));
    EXPECT_FALSE(save->isChecked()) << "the box shows that recording stopped";
    EXPECT_EQ(gate_->GetLiveSave(), 0);
    RunEvents(300);  // the other three channels' failures have come in
    EXPECT_EQ(Comments(stopped), attempt) << "said once per stop";
    ASSERT_EQ(int(notices_.size()), attempt);
    // The whole cause: the DVR, the reason and the folder that could not be made.
    EXPECT_TRUE(notices_.back().startsWith("Gate: " + stopped + blocker.fileName() + "/Save/Live_"))
        << notices_.back().toStdString();
  }
  EXPECT_EQ(Comments("Recording"), 2);
  SaveShot(panel_->grab().toImage(), "live_tab_recording_stopped");

  // A usable folder: ticking again records.
  QV_cUserDB::SetSaveFilePath(QString::fromStdString((Root() / "Save").string()) + "/");
  QTest::mouseClick(save, Qt::LeftButton, {}, {7, 7});
  EXPECT_TRUE(WaitFor([&] {
    int files = 0;
    if (std::filesystem::exists(Root() / "Save"))
      for (const auto& entry : std::filesystem::recursive_directory_iterator(Root() / "Save"))
        files += entry.path().extension() == ".264" ? 1 : 0;
    return files == 4;
  }));
  EXPECT_TRUE(save->isChecked());
  EXPECT_EQ(gate_->GetLiveSave(), 1);
  QTest::mouseClick(save, Qt::LeftButton, {}, {7, 7});
  EXPECT_EQ(gate_->GetLiveSave(), 0);
  QV_cUserDB::SetSaveFilePath(savedPath);
}

// Nobody logged on, live pictures in the grid, as a monitoring screen is
// left: no keep-alive line goes out, yet a DVR that is killed is shown as
// lost within the keep-alive's round: its windows go, its tree row turns
// red and the comment list says "Connection lost".
TEST_F(FramePagesTest, ADvrKilledWhileNobodyIsLoggedOnIsShownAsLost) {
  CMainFrame& frame = OpenGate();
  frame.GetMenuView()->OnTimer();  // the first tick: its session handling asks "Log out?", declined
  RunEvents(50);
  gate_->Connect(0);
  ASSERT_TRUE(WaitFor([&] { return gate_->GetStatus() == 2 && gate_->m_nPending < 0; }));
  gate_->Connect(1);
  ASSERT_TRUE(WaitFor([&] { return frame.GetFormView()->Windows().size() == 4; }));
  confirm_ = true;  // "Log out?"
  QTest::mouseClick(frame.GetMenuView()->Button(QV_cMenuView::kSession), Qt::LeftButton, {}, {20, 20});
  ASSERT_TRUE(WaitFor([] { return QV_cUserDB::GetPermision() == 3; }));
  const auto keepAliveLines = [&] {
    const auto lines = dvr_->ReceivedLines(ConnectionKind::Any);
    return std::count(lines.begin(), lines.end(), std::string("-------\n"));
  };
  const auto linesAtLogOut = keepAliveLines();
  RunEvents(4000);  // a keep-alive period
  EXPECT_EQ(keepAliveLines(), linesAtLogOut) << "no line while nobody is logged on";
  EXPECT_EQ(gate_->GetStatus(), 4);

  dvr_->Stop();
  ASSERT_TRUE(WaitFor([&] { return gate_->GetStatus() == 0; }, 10000)) << "within a keep-alive round";
  EXPECT_TRUE(WaitFor([&] { return frame.GetFormView()->Windows().empty(); }));
  EXPECT_EQ(Comments("Connection lost"), 1);
  // Gate's row: drawn in the lost DVR's red, nothing in the connected green.
  QV_cConnectView* tree = panel_->GetConnectView();
  RunEvents(50);
  const QImage shot = tree->grab().toImage();
  int row = -1;
  for (int r = 0; r < tree->GetRowCount(); ++r) {
    int g = -1, n = -2;
    tree->RowToItem(r, &g, &n);
    if (g == 1 && n == 0) row = r;
  }
  ASSERT_GE(row, 0);
  int red = 0, green = 0;
  const int top = (row - tree->GetTopRow()) * TreeRows::kRowHeight;
  for (int y = top; y < top + TreeRows::kRowHeight; ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      red += c == ToQColor(RGB(160, 0, 0)) ? 1 : 0;
      green += c == ToQColor(RGB(0, 224, 0)) ? 1 : 0;
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_EQ(green, 0);
  SaveShot(frame.grab().toImage(), "main_window_dvr_lost_while_logged_off");
}

}  // namespace
