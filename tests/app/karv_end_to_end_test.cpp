// The whole program as an operator uses it, from a program folder made by
// the database installer to the close, against a simulated DVR on loopback:
// the first log-on makes the administrator; a group and a DVR are made in
// the tree's menus and pop-ups; a double click connects and live video fills
// the grid; live recording writes a .264 file that reads back; a day, an
// hour and a minute are searched and played back; a motion report shows in
// the alarm strip and the event log; a Record setting goes to the DVR;
// logging out closes the setting window and leaves the video running; the
// close joins every thread (ASan and LSan watch the rest).
// The second tries, each a flow of its own: logging out and back on, then
// the Live tab's controls; a playback played to its end, then played again.
//
// A screenshot of the main window is saved at each step, into KARV_SHOTS_DIR
// or else the folder karv_end_to_end_shots next to the test program.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "../video/window_test_support.h"
#include "CQV_KARVApp.h"
#include "QV_cAlarmView.h"
#include "QV_cCalender.h"
#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cEventManager.h"
#include "QV_cEventSetup.h"
#include "QV_cFormView.h"
#include "QV_cLattice.h"
#include "QV_cLiveView.h"
#include "QV_cLogBox.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cPop_010.h"
#include "QV_cPop_020.h"
#include "QV_cPop_SettingDvr.h"
#include "QV_cSearchView.h"
#include "QV_cSett_Record.h"
#include "QV_cTabView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "dvr_simulator.h"
#include "end_to_end_fixture.h"
#include "frame_test_support.h"
#include "lattice_grid.h"
#include "operator_notices.h"
#include "menu/site_menu.h"
#include "protocol/config_layout.h"
#include "record/QV_c02_IndexInfo.h"
#include "search_bars.h"
#include "tree_rows.h"
#include "window/QV_c264Wnd.h"

namespace {

using namespace std::chrono_literals;
using namespace end_to_end;
using dvrsim::ConnectionKind;

TEST_F(EndToEndTest, AnOperatorsDay) {
  CMainFrame& frame = Start();
  QV_cMenuView* tools = frame.GetMenuView();

  // ---- the first log-on makes the administrator ----------------------------------
  ASSERT_NO_FATAL_FAILURE(MakeFirstAdministrator());
  Shot("02_logged_on");

  // ---- a group and a DVR, from the tree's menus --------------------------------------
  ASSERT_NO_FATAL_FAILURE(AddQuay());
  QV_cUserInfo* quay = quay_;
  Shot("05_address_book");

  // ---- a double click connects; live video fills the grid -------------------------------
  ASSERT_NO_FATAL_FAILURE(ConnectLive());
  Shot("06_live");

  // ---- live recording writes a .264 file that reads back -----------------------------------
  ClickTab(1);
  QV_cLiveView* live = frame.GetControlDlg()->GetLiveView();
  ASSERT_TRUE(live->isVisible());
  QCheckBox* save = live->findChild<QCheckBox*>();
  ASSERT_TRUE(save && save->isEnabled());
  ClickAt(save, {7, 7});
  ASSERT_TRUE(quay->GetLiveSave());
  Shot("07_recording");
  const auto shownAtStart = Windows(quay->GetID())[0]->GetStats().shown;
  ASSERT_TRUE(WaitFor([&] { return Windows(quay->GetID())[0]->GetStats().shown > shownAtStart + 60; }, 30000));
  ClickAt(save, {7, 7});
  EXPECT_FALSE(quay->GetLiveSave());
  std::vector<std::filesystem::path> recordings;
  ASSERT_TRUE(WaitFor(
      [&] {
        recordings.clear();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_ / "Save"))
          if (entry.path().extension() == ".264") recordings.push_back(entry.path());
        return recordings.size() == 4;
      },
      20000))
      << recordings.size() << " recordings";
  QV_c02_IndexInfo reader;
  ASSERT_TRUE(reader.Open(recordings[0]));
  EXPECT_GT(reader.ReadGopHead(), 10) << "frames read back from " << recordings[0];
  reader.Close();

  // ---- a 2 x 2 grid: the live pictures fill its page ------------------------------------------
  ClickAt(tools->Button(QV_cMenuView::kWindowCell), {20, 20});
  QV_cLattice* picker = tools->Lattice();
  ASSERT_TRUE(picker && picker->isVisible());
  const QPoint twoByTwo = lattice_grid::LatticeCell(1, 1).center();
  QTest::mouseMove(picker, twoByTwo);
  QTest::mouseClick(picker, Qt::LeftButton, {}, twoByTwo);
  ASSERT_EQ(frame.GetFormView()->Grid(), QSize(2, 2));

  // ---- search the day, an hour and a minute; play back where the operator looks ----------------
  ClickTab(2);
  QV_cSearchView* search = frame.GetControlDlg()->GetSearchView();
  ASSERT_NO_FATAL_FAILURE(ChooseStart(10, 30));
  Shot("09_search_minute");
  QWidget* play = search->childAt(QPoint(37, 42));
  ASSERT_TRUE(play && play->isEnabled()) << "Play";
  ClickAt(play, {10, 10});
  ASSERT_TRUE(WaitFor([&] { return ShowPictures(quay->GetID() + QV_cFormView::kPlaybackId, 4); }, 60000))
      << "playback pictures in the grid: " << Describe(quay->GetID() + QV_cFormView::kPlaybackId);
  EXPECT_EQ(frame.GetFormView()->FirstRow(), 2) << "the grid paged to the playback";
  for (QV_c264Wnd* wnd : Windows(quay->GetID() + QV_cFormView::kPlaybackId)) EXPECT_TRUE(wnd->isVisible());
  Shot("10_playback");
  QWidget* stop = search->childAt(QPoint(92, 42));
  ASSERT_TRUE(stop && stop->isEnabled()) << "Stop";
  ClickAt(stop, {10, 10});
  EXPECT_TRUE(WaitFor([&] { return Windows(quay->GetID() + QV_cFormView::kPlaybackId).empty(); }, 20000));

  // ---- a motion report: the alarm strip and the event log ---------------------------------------
  ClickAt(frame.GetAlarmView()->SearchButton(), {5, 5});  // "Search Event Log..."
  QV_cEventManager* events = frame.GetEventManager();
  ASSERT_TRUE(events->isVisible());
  QTabBar* eventTabs = events->Tabs()->tabBar();
  ClickAt(eventTabs, eventTabs->tabRect(QV_cEventManager::kSettingTab).center());
  QV_cEventSetup* alarms = events->EventSetup();
  ClickAt(alarms->Item(QV_cEventSetup::kMotion), {5, 5});
  Shot("11_alarm_settings");
  ClickAt(alarms->Item(QV_cEventSetup::kApply), {5, 5});
  events->hide();
  QV_SDVR_REPORT report;
  report.eventTime = std::int32_t(std::time(nullptr));
  report.motionMask = 1 << 2;  // channel 3
  dvr_->SendReport(report);
  ASSERT_TRUE(WaitFor([&] { return !frame.GetAlarmView()->Notice().NoticeText().isEmpty(); }, 20000))
      << "the alarm strip shows the motion";
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), quay->m_strNID);
  SqlRows rows;
  ASSERT_TRUE(WaitFor([&] {
    rows = QV_cUserDB::GetConnection()->Query("SELECT str_nID, motion FROM Eventlog WHERE motion != 0");
    return !rows.empty();
  }));
  EXPECT_EQ(rows[0], (SqlRow{quay->m_strNID, "4"}));
  Shot("12_motion_alarm");

  // ---- a Record setting goes to the DVR --------------------------------------------------------
  ClickTab(0);
  QTest::mouseClick(Tree(), Qt::LeftButton, {}, RowPoint(RowOf(1, 0)));  // selects the DVR
  tools->OnTimer();
  QV_cMenuButton* settingButton = tools->Button(QV_cMenuView::kSettingDvr);
  ASSERT_TRUE(WaitFor([&] { return settingButton->isEnabled(); }, 5000));
  QCursor::setPos(settingButton->mapToGlobal(QPoint(20, 20)));
  QTest::mouseClick(settingButton, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(WaitFor([&] { return frame.GetSettingDvr() && frame.GetSettingDvr()->IsConnected(); }, 20000));
  QCursor::setPos(QPoint(0, 0));
  QV_cPop_SettingDvr* setting = frame.GetSettingDvr();
  ASSERT_TRUE(WaitFor([&] { return setting->DvrInfo() != nullptr; }, 20000));
  QTabBar* settingTabs = setting->Tabs()->tabBar();
  ClickAt(settingTabs, settingTabs->tabRect(QV_cPop_SettingDvr::kRecordTab).center());
  QV_cSett_Record* record = setting->RecordPage();
  const std::vector<std::uint8_t> before = dvr_->SettingBlock();
  QComboBox* resolution = record->ResolutionList();
  resolution->setFocus();
  QTest::keyClick(resolution, resolution->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_TRUE(record->ApplyButton()->isEnabled());
  Shot("13_setting_dvr");
  ClickAt(record->ApplyButton(), {5, 5});
  ASSERT_TRUE(WaitFor([&] { return dvr_->SettingBlock() != before; }, 20000)) << "the DVR's block took the change";
  EXPECT_TRUE(WaitFor([&] { return !record->ApplyButton()->isEnabled(); }));
  // The DVR's acknowledgement tells the operator.
  EXPECT_TRUE(WaitFor([&] { return !notices_.empty(); }, 20000));

  // ---- log out: the setting window closes, video keeps running -------------------------------------
  const auto shownBefore = Windows(quay->GetID())[0]->GetStats().shown;
  ClickAt(tools->Button(QV_cMenuView::kSession), {20, 20});
  ASSERT_TRUE(WaitFor([] { return QV_cUserDB::GetPermision() == 3; }));
  EXPECT_TRUE(WaitFor([&] { return frame.GetSettingDvr() == nullptr; }));
  EXPECT_EQ(quay->GetStatus(), 14);
  EXPECT_TRUE(WaitFor([&] { return Windows(quay->GetID())[0]->GetStats().shown > shownBefore + 10; }, 20000));
  EXPECT_TRUE(ShowPictures(quay->GetID(), 4));
  Shot("14_logged_out");

  // ---- close: nothing asked (nobody logged on); every connection ends -----------------------------
  questions_.clear();
  frame.close();
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(frame.GetUpdateData(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return dvr_->OpenConnections() == 0; }, 20000));
  // What the operator was told on the way: the upload's outcome only.
  EXPECT_EQ(notices_, std::vector<QString>{"Successful update"});
}

// ---- second tries ----------------------------------------------------------------------

// Logged out and back on with the DVR selected: the Live tab takes it again,
// with the camera the operator steered, and its controls work.
TEST_F(EndToEndTest, LogOutAndBackOnThenTheLiveControlsWork) {
  shotPrefix_ = "second_try_log_on_";
  CMainFrame& frame = Start();
  ASSERT_NO_FATAL_FAILURE(MakeFirstAdministrator());
  ASSERT_NO_FATAL_FAILURE(AddQuay());
  ASSERT_NO_FATAL_FAILURE(ConnectLive());
  ClickTab(1);
  QV_cLiveView* live = frame.GetControlDlg()->GetLiveView();
  const QPoint kPlay(37, 42), kStop(92, 42), kSaveBox(27, 158), kPadLeft(50, 422), kChannel1(36, 97);
  const auto enabled = [&](QPoint p) { return live->childAt(p) && live->childAt(p)->isEnabled(); };
  // A click on channel 1's cell makes its camera the one the pad steers.
  QV_c264Wnd* cell = nullptr;
  for (QV_c264Wnd* wnd : Windows(quay_->GetID()))
    if (wnd->GetSubID() == 0) cell = wnd;
  ASSERT_TRUE(cell);
  ClickAt(cell, {20, 20});
  ASSERT_TRUE(WaitFor([&] { return enabled(kPadLeft); })) << "camera 1 steers";

  ASSERT_NO_FATAL_FAILURE(LogOut());
  EXPECT_EQ(live->GetDvr(), nullptr);
  EXPECT_FALSE(enabled(kStop));
  ASSERT_NO_FATAL_FAILURE(LogOnAgain());
  EXPECT_EQ(live->GetDvr(), quay_);
  for (QPoint p : {kStop, kSaveBox, kPadLeft, kChannel1}) EXPECT_TRUE(enabled(p)) << p.x() << "," << p.y();
  Shot("live_tab");

  // The pad steers the camera; Save records; Stop, then Play brings live video back.
  const auto reportLines = [&] {
    const auto lines = dvr_->ReceivedLines(ConnectionKind::Report);
    return std::count(lines.begin(), lines.end(), std::string("!preview ptz -o 1\n"));
  };
  const auto click = [&](QPoint p) { ClickAt(live->childAt(p), {5, 5}); };
  click(kPadLeft);
  EXPECT_TRUE(WaitFor([&] { return reportLines() == 1; }));
  auto* save = live->findChild<QCheckBox*>();
  ClickAt(save, {7, 7});
  EXPECT_EQ(quay_->GetLiveSave(), 1);
  EXPECT_TRUE(WaitFor([&] { return Windows(quay_->GetID())[0]->IsRecording(); }));
  ClickAt(save, {7, 7});
  EXPECT_EQ(quay_->GetLiveSave(), 0);
  click(kStop);
  ASSERT_TRUE(WaitFor([&] { return Windows(quay_->GetID()).empty() && enabled(kPlay); }));
  click(kPlay);
  EXPECT_TRUE(WaitFor([&] { return ShowPictures(quay_->GetID(), 4); }))
      << "live pictures again: " << Describe(quay_->GetID()) << "; status " << quay_->GetStatus()
      << ", pending " << quay_->m_nPending << ", connecting " << int(quay_->m_bConnecting);
  Shot("live_again");
}

// A playback runs to the end of the recordings; Stop; Play plays again with
// the same channels.
TEST_F(EndToEndTest, PlaybackToTheEndThenPlayAgain) {
  shotPrefix_ = "second_try_playback_";
  // Recordings of three seconds.
  dvr_.reset();
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
  for (int ch = 0; ch < 4; ++ch) config.channel.push_back({.stream = stream, .playbackSeconds = 3});
  config.hourMap.bytes.fill(0xFF);
  config.minuteMap.bytes.fill(0xFF);
  dvr_ = std::make_unique<dvrsim::DvrSimulator>(config);
  dvr_->Start();

  CMainFrame& frame = Start();
  ASSERT_NO_FATAL_FAILURE(MakeFirstAdministrator());
  ASSERT_NO_FATAL_FAILURE(AddQuay());
  ASSERT_NO_FATAL_FAILURE(Connect());
  ClickTab(2);
  QV_cSearchView* search = frame.GetControlDlg()->GetSearchView();
  ASSERT_NO_FATAL_FAILURE(ChooseStart(10, 30));
  const int playbackId = quay_->GetID() + QV_cFormView::kPlaybackId;
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(testing::Message() << "playback " << pass);
    QWidget* play = search->childAt(QPoint(37, 42));
    ASSERT_TRUE(play && play->isEnabled()) << "Play";
    ClickAt(play, {10, 10});
    ASSERT_TRUE(WaitFor([&] { return ShowPictures(playbackId, 4); }, 60000))
        << "playback pictures in the grid: " << Describe(playbackId);
    Shot(QString("playing_%1").arg(pass));
    // Every channel ends: each is switched off, and Play waits for a Stop.
    ASSERT_TRUE(WaitFor([&] { return quay_->GetVideoChCount(QV_cUserInfo::kPlaybackSel) == 0; }, 60000));
    EXPECT_FALSE(play->isEnabled());
    // Each window says that its playback has ended.
    EXPECT_TRUE(WaitFor([&] {
      const auto windows = Windows(playbackId);
      return std::all_of(windows.begin(), windows.end(), [](QV_c264Wnd* wnd) { return wnd->PlaybackEnded(); });
    }));
    Shot(QString("ended_%1").arg(pass));
    QWidget* stop = search->childAt(QPoint(92, 42));
    ASSERT_TRUE(stop && stop->isEnabled()) << "Stop";
    ClickAt(stop, {10, 10});
    EXPECT_TRUE(WaitFor([&] { return Windows(playbackId).empty(); }));
    EXPECT_EQ(quay_->GetVideoChCount(QV_cUserInfo::kPlaybackSel), 4) << "the chosen channels are back";
  }
}

// ---- a DVR that drops under an open notice box ------------------------------------------
// The program's own notice boxes: the setting window is active when its DVR
// is killed; the "Connection Error" box opens over it, the keep-alive then
// takes the DVR down and the window goes while the box is still open. The
// box stays until the operator closes it, nothing is freed twice (ASan), and
// the program goes on: the DVR comes back, its setting window opens again,
// and the program closes cleanly.
TEST_F(EndToEndTest, DvrDropsUnderANoticeBox) {
  {
    // The address book: one DVR, connected by hand.
    auto db = SqlDatabase::OpenExisting(folder_ / "db/db.mdb");
    db->Exec("INSERT INTO [Group] (strName, strMap) VALUES ('Harbour', '')");
    db->Exec(
        "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
        "VALUES ('g-harbour', 'Harbour', 'Harbour', '-1', '0.1', '0.2', '0.', '')");
    db->Exec(
        "INSERT INTO UserInfo (nDvrKind, strGroupName, strName, strAdress, str_nID, strId, strPwd, nCmdPort, nDataPort) "
        "VALUES ('2', 'Harbour', 'Quay', '127.0.0.1', 'k-quay', 'admin', '1234', ?, '0')",
        {QString::number(dvr_->Port())});
  }
  CMainFrame& frame = Start();
  operator_notices::Install();  // real message boxes from here on
  WhenModal([&](QWidget* modal) {
    auto* box = dynamic_cast<QV_cLogBox*>(modal);
    ASSERT_TRUE(box);
    TypeFirstAdministrator(box);
  });
  ASSERT_TRUE(WaitFor([] { return QV_cUserDB::GetPermision() == 0; }, 30000));
  QV_cUserInfo* quay = frame.GetUpdateData()->GetInfo("k-quay");
  ASSERT_TRUE(quay);
  if (RowOf(1, 0) < 0) QTest::mouseDClick(Tree(), Qt::LeftButton, {}, RowPoint(RowOf(1, -1)));  // opens the group
  ASSERT_GE(RowOf(1, 0), 0);
  QV_cMenuView* tools = frame.GetMenuView();
  QV_cMenuButton* settingButton = tools->Button(QV_cMenuView::kSettingDvr);
  const auto openSetting = [&]() -> QV_cPop_SettingDvr* {
    QTest::mouseDClick(Tree(), Qt::LeftButton, {}, RowPoint(RowOf(1, 0)));  // connects
    if (!WaitFor([&] { return quay->GetStatus() >= 2 && quay->m_nPending < 0; }, 30000)) return nullptr;
    QTest::mouseClick(Tree(), Qt::LeftButton, {}, RowPoint(RowOf(1, 0)));  // selects
    tools->OnTimer();
    if (!WaitFor([&] { return settingButton->isEnabled(); }, 5000)) return nullptr;
    QCursor::setPos(settingButton->mapToGlobal(QPoint(20, 20)));
    QTest::mouseClick(settingButton, Qt::LeftButton, {}, QPoint(20, 20));
    QCursor::setPos(QPoint(0, 0));
    if (!WaitFor([&] { return frame.GetSettingDvr() && frame.GetSettingDvr()->DvrInfo(); }, 20000)) return nullptr;
    return frame.GetSettingDvr();
  };

  QPointer<QV_cPop_SettingDvr> setting = openSetting();
  ASSERT_TRUE(setting);
  setting->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == setting; }, 10000));
  // Boxes are closed from a timer, once the window is gone and pictured.
  std::vector<std::pair<QString, QObject*>> boxes;  // text, parent
  bool pictured = false;
  QTimer operatorHand;
  operatorHand.setInterval(20);
  QObject::connect(&operatorHand, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      if (box->property("seen").isNull()) {
        box->setProperty("seen", true);
        boxes.emplace_back(box->text(), box->parent());
      }
      if (!setting && pictured) box->button(QMessageBox::Ok)->click();
    }
  });
  operatorHand.start();
  const std::uint16_t port = dvr_->Port();
  dvr_->Stop();
  ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }, 20000)) << "the operator is told";
  ASSERT_TRUE(WaitFor([&] { return !setting; }, 30000)) << "the keep-alive took the DVR down and the window went";
  EXPECT_EQ(quay->GetStatus(), 0);
  EXPECT_EQ(frame.GetSettingDvr(), nullptr);
  Shot("15_dvr_dropped_under_a_notice");
  pictured = true;
  EXPECT_TRUE(WaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return false;
    return true;
  }));
  operatorHand.stop();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].first == "Connection Error" || boxes[0].first == "The DVR disconnected.")
      << boxes[0].first.toStdString();
  EXPECT_EQ(boxes[0].second, &frame) << "the box belongs to the main window";

  // The program goes on: the DVR is back and its setting window opens again.
  dvr_->Start(port);
  QPointer<QV_cPop_SettingDvr> again = openSetting();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->IsConnected());
  QTest::keyClick(again, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return !again; }));
  frame.close();  // "Log out?" is answered with OK
  EXPECT_EQ(frame.GetUpdateData(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return dvr_->OpenConnections() == 0; }, 20000));
}

}  // namespace
