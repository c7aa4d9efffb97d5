// The main window's message handling, with the real data facade over a site
// database of the test's: the questions it answers, the pop-ups it opens for
// whom, map mode, the audio-channel pop-up, the event-log menu and paging,
// and the life of the one DVR-setting window.
#include <QMenu>
#include <QTest>

#include "QV_cAddSlider.h"
#include "QV_cAlarmView.h"
#include "QV_cControlDlg.h"
#include "QV_cCoolDialogBar.h"
#include "QV_cFormView.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cPop_010.h"
#include "QV_cPop_030.h"
#include "QV_cPop_SettingDvr.h"
#include "QV_cSearchView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "frame_test_support.h"
#include "map/QV_cMapViewer.h"
#include "ui_thread.h"

namespace {

class FrameMessagesTest : public FrameTest {
 protected:
  // Location, North {Gate, Pier}; Gate's setting port is the simulator's.
  CMainFrame& OpenBook() {
    dvr_ = std::make_unique<dvrsim::DvrSimulator>(SimulatedDvr());
    dvr_->Start();
    AddGroup("North");
    AddDvr("North", "Gate", "k-gate", dvr_->Port());
    AddDvr("North", "Pier", "k-pier");
    CMainFrame& frame = OpenFrame();
    // The tool bar's first tick, now, while somebody is logged on: on a slow
    // machine it would otherwise come while a test has logged off, and run
    // the modal log-on dialog.
    frame.GetMenuView()->OnTimer();
    RunEvents(50);
    questions_.clear();
    gate_ = frame.GetUpdateData()->GetInfo("k-gate");
    pier_ = frame.GetUpdateData()->GetInfo("k-pier");
    return frame;
  }
  void TearDown() override {
    frame_.reset();
    dvr_.reset();
    FrameTest::TearDown();
  }
  static LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return QV_cUserDB::SendToMainWnd(msg, w, l); }
  static QWidget* Visible(const std::vector<QWidget*>& windows) {
    for (QWidget* w : windows)
      if (w->isVisible()) return w;
    return nullptr;
  }
  template <typename W>
  std::vector<QWidget*> All() const {
    std::vector<QWidget*> all;
    for (W* w : frame_->findChildren<W*>()) all.push_back(w);
    return all;
  }

  std::unique_ptr<dvrsim::DvrSimulator> dvr_;
  QV_cUserInfo* gate_ = nullptr;
  QV_cUserInfo* pier_ = nullptr;
};

TEST_F(FrameMessagesTest, AnswersFromTheFacadeAndTheWindowsState) {
  CMainFrame& frame = OpenBook();
  gate_->m_nStatus = 4;
  QString north = "North", south = "South";
  int gateItem[2] = {1, 0};
  EXPECT_EQ(Send(UM_QUERY_DVR_STATUS, 1, 0), 4);
  EXPECT_EQ(Send(UM_QUERY_DVR_STATUS, 1, 1), 0);
  EXPECT_EQ(Send(UM_QUERY_DVR_STATUS, 1, 5), 0) << "no such DVR";
  EXPECT_EQ(Send(UM_QUERY_GROUP_ONLINE, AsWParam(&north), 1), 1);
  EXPECT_EQ(Send(UM_QUERY_GROUP_ONLINE, AsWParam(&south), 1), 0) << "the name must match the group";
  EXPECT_EQ(Send(UM_QUERY_DVR_ICON, 0, AsLParam(gateItem)), frame.GetUpdateData()->GetInfoCount(0, AsLParam(gateItem)));
  EXPECT_EQ(Send(UM_QUERY_SETTING_OPEN), 0);
  EXPECT_EQ(Send(UM_GET_SETTING_DVR), 0);

  // Pop-up toggles the docking bar; Mute toggles the sound and the button's image.
  EXPECT_EQ(Send(UM_QUERY_CONTROL_BAR), 1);
  QV_cUserDB::QVMessage(UM_BTN_POPUP, UM_BTN_POPUP, 0);
  EXPECT_EQ(Send(UM_QUERY_CONTROL_BAR), 0);
  QV_cUserDB::QVMessage(UM_BTN_POPUP, UM_BTN_POPUP, 0);
  EXPECT_EQ(Send(UM_QUERY_CONTROL_BAR), 1);
  // Relays: the save notice to the alarm strip; a playback failure posted
  // for a site that is gone since reaches no panel.
  Send(UM_SAVE_COMPLETE_NOTICE, 3, 4);
  EXPECT_EQ(frame.GetAlarmView()->Notice().NoticeText(), "Search data save complete!!");
  QV_cUserInfo gone(nullptr, 99);
  Send(UM_PLAYBACK_FAILED, AsWParam(&gone));
  Send(UM_PLAYBACK_DATA_STARTED, AsWParam(&gone));

  QV_cMenuButton* mute = frame.GetMenuView()->Button(QV_cMenuView::kMute);
  for (int expected : {1, 0}) {
    QV_cUserDB::QVMessage(UM_BTN_MUTE, UM_BTN_MUTE, 0);
    EXPECT_EQ(Send(UM_QUERY_SOUND_STATE), expected);
    EXPECT_EQ(mute->SecondImage(), expected == 1);
  }
}

// A DVR's workers post their playback notices; the operator may delete the
// DVR before they are handled, and the site is freed at once. Handled late,
// they reach nobody and never read the freed site (ASan watches); the same
// for a Setting-DVR request the tool bar posted. A listed DVR's notice still
// gets through.
TEST_F(FrameMessagesTest, NoticesPostedForADeletedDvrReachNobody) {
  CMainFrame& frame = OpenBook();
  HeardWindow heard;
  QV_cUserInfo* gone = pier_;
  QV_cUserDB::PostToMainWnd(UM_PLAYBACK_FAILED, AsWParam(gone), 0);
  QV_cUserDB::PostToMainWnd(UM_PLAYBACK_DATA_STARTED, AsWParam(gone), 0);
  QV_cUserDB::PostToMainWnd(UM_OPEN_DVR_SETTING, AsWParam(gone), 0);
  confirm_ = true;
  QPoint pier(1, 1);
  QV_cUserDB::QVMessage(UM_TREE_COMMAND, 32818, AsLParam(&pier));  // Delete DVR
  ASSERT_EQ(frame.GetUpdateData()->GetInfo("k-pier"), nullptr);
  heard.heard.clear();
  QCoreApplication::processEvents();
  EXPECT_EQ(heard.Count(UM_ALARM_NOTICE), 0);
  EXPECT_EQ(heard.Count(UM_STATUS_TEXT), 0);
  EXPECT_EQ(frame.GetSettingDvr(), nullptr);
  // The search page checks for itself, too.
  SendTo(frame.GetControlDlg()->GetSearchView(), UM_PLAYBACK_FAILED, AsWParam(gone), 0);
  EXPECT_EQ(heard.Count(UM_STATUS_TEXT), 0);

  QV_cUserDB::PostToMainWnd(UM_PLAYBACK_FAILED, AsWParam(gate_), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard.Count(UM_STATUS_TEXT), 1) << "\"Fail to Connection [pb]\" for a listed DVR";
}

// The account manager opens for an administrator only; the pop-ups hide on a
// new selection, a changed address book and a log-out.
TEST_F(FrameMessagesTest, PopUpsOpenForTheRightOperatorAndHide) {
  OpenBook();
  for (int level : {3, 2, 0}) {
    LogOnAs(level);
    QV_cUserDB::QVMessage(UM_BTN_USER_ACCOUNT, UM_BTN_USER_ACCOUNT, 0);
    EXPECT_EQ(Visible(All<QV_cPop_030>()) != nullptr, level == 0) << level;
  }
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);
  EXPECT_EQ(Visible(All<QV_cPop_030>()), nullptr);

  QV_cUserDB::QVMessage(UM_SHOW_POPUP, 10, 0);  // New Group, as the facade asks for it
  ASSERT_NE(Visible(All<QV_cPop_010>()), nullptr);
  QV_cUserDB::QVMessage(UM_DB_CHANGED, 0, 0);
  EXPECT_EQ(Visible(All<QV_cPop_010>()), nullptr);

  QV_cUserDB::QVMessage(UM_BTN_USER_ACCOUNT, UM_BTN_USER_ACCOUNT, 0);
  QV_cUserDB::QVMessage(UM_SHOW_POPUP, 10, 0);
  LogOnAs(3);
  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
  EXPECT_EQ(Visible(All<QV_cPop_030>()), nullptr);
  EXPECT_EQ(Visible(All<QV_cPop_010>()), nullptr);
}

TEST_F(FrameMessagesTest, MapModeShowsTheMapViewerOverTheGrid) {
  CMainFrame& frame = OpenBook();
  Send(UM_MAP_MODE, 1);
  EXPECT_EQ(frame.IsMapMode(), 1);
  EXPECT_TRUE(frame.GetMapViewer()->isVisible());
  EXPECT_EQ(frame.GetMapViewer()->size(), frame.GetFormView()->size());
  Send(UM_MAP_MODE, 0);
  EXPECT_EQ(frame.IsMapMode(), 0);
  EXPECT_FALSE(frame.GetMapViewer()->isVisible());
}

// One tick opens the pop-up at 200 x 170 beside the side panel; a request
// during the animation is ignored; the next request closes it.
TEST_F(FrameMessagesTest, AudioPopUpOpensAndClosesInOneTickEach) {
  CMainFrame& frame = OpenBook();
  QV_cAddSlider* popup = frame.GetAddSlider();
  Send(UM_AUDIO_POPUP, AsWParam(gate_), 1);
  Send(UM_AUDIO_POPUP, AsWParam(gate_), 0);  // within the first tick: ignored
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
  EXPECT_EQ(popup->geometry(),
            QRect(frame.GetControlDlg()->mapToGlobal(QPoint(23, 265)), QSize(200, 170)));
  EXPECT_EQ(popup->GetUserInfo(), gate_);
  EXPECT_EQ(popup->GetMode(), 1);
  RunEvents(100);
  EXPECT_TRUE(popup->isVisible()) << "the animation ended with the pop-up open";
  Send(UM_AUDIO_POPUP, AsWParam(gate_), 0);
  EXPECT_TRUE(WaitFor([&] { return !popup->isVisible(); }));
}

// The event list's menu: "Playback" for a connected DVR that plays nothing
// back starts the playback of that minute; otherwise it is shown disabled.
TEST_F(FrameMessagesTest, EventLogMenuOffersPlaybackForAConnectedDvr) {
  CMainFrame& frame = OpenBook();
  QString gateKey = "k-gate", pierKey = "k-pier", time = "10:20:00 01.02.2024";
  struct Offer {
    bool enabled = false;
    int count = 0;
  };
  const auto open = [&](QString& key, bool choose) {
    Offer offer;
    QTimer::singleShot(50, [&] {
      QMenu* menu = frame.EventMenu();
      if (!menu) return;
      offer.count = int(menu->actions().size());
      offer.enabled = menu->actions().value(0) && menu->actions()[0]->isEnabled();
      if (choose && offer.enabled) {
        menu->setActiveAction(menu->actions()[0]);
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        menu->close();
      }
    });
    Send(UM_EVENT_LOG_MENU, AsWParam(&key), AsLParam(&time));
    return offer;
  };
  Offer offline = open(pierKey, false);
  EXPECT_EQ(offline.count, 1);
  EXPECT_FALSE(offline.enabled);

  gate_->Connect(0);
  ASSERT_TRUE(WaitFor([&] { return gate_->GetStatus() == 2 && gate_->m_nPending < 0; }, 20000));
  Offer online = open(gateKey, true);
  EXPECT_TRUE(online.enabled);
  // The search connection comes up and asks for that minute.
  EXPECT_TRUE(WaitFor([&] { return gate_->GetStatus() >= 12; }, 20000));
  gate_->DisConnect(0);
}

// Paging from the alarm strip: older from nothing fetches the newest event
// with a mask set, and a site unknown to the address book clears the slot.
TEST_F(FrameMessagesTest, EventPagingMovesTheAlarmStripsEvent) {
  OpenBook();
  const auto add = [&](const QString& key, std::int64_t time, int motion) {
    Sql().Exec("INSERT INTO Eventlog (str_nID, strName, ViewTime, pbTime, alarm, vloss, motion, sensor, record) "
               "VALUES (?, 'x', ?, 0, 0, 0, ?, 0, 0)",
               {key, time, std::int64_t(motion)});
  };
  add("k-gate", 1000, 1);
  add("k-pier", 1000, 2);
  add("k-gate", 2000, 0);
  add("k-gone", 3000, 4);
  QV_cRegedit::Add_Event(0, 0, QString(), QString(), 0);
  const std::vector<std::pair<int, QString>> steps = {
      {1, ""},        // newest: a site the book does not have, so the slot is cleared
      {2, "k-gate"},  // newer from nothing: the oldest
      {2, "k-pier"},  // the same second, the next row
      {2, ""},        // the DVR-less newest again: cleared
  };
  for (const auto& [direction, key] : steps) {
    Send(UM_EVENT_PAGE, WPARAM(direction));
    EXPECT_EQ(QV_cRegedit::Get_Event_Key(), key) << direction;
  }
  Send(UM_EVENT_PAGE, 3);  // neither direction: nothing
  Send(UM_EVENT_PAGE, 2);
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "k-gate");
  EXPECT_EQ(QV_cRegedit::Get_Event_playTime(), 1000);
  EXPECT_EQ(QV_cRegedit::Get_Event_ch(), 1);
  QV_cRegedit::Add_Event(0, 0, QString(), QString(), 0);
}

// The DVR-setting window opens for an administrator and a logged-in DVR,
// once, 650 x 550 in the middle, titled with the DVR, on the setting port;
// it goes when its DVR disconnects, when asked, and at a log-out.
TEST_F(FrameMessagesTest, SettingWindowLifecycle) {
  CMainFrame& frame = OpenBook();
  // The tool bar's first tick, while somebody is logged on: its session
  // handling asks "Log out?" (declined), and never shows the log-on dialog
  // after the log-off below.
  frame.GetMenuView()->OnTimer();
  RunEvents(50);
  const auto open = [&](QV_cUserInfo* site) { Send(UM_OPEN_DVR_SETTING, AsWParam(site)); };
  struct Case {
    int level, status;
    bool opens;
  } cases[] = {{0, 0, false}, {0, 1, false}, {2, 4, false}, {3, 4, false},
               {0, 2, true},  {0, 4, true},  {0, 12, true}, {0, 14, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.status);
    LogOnAs(c.level);
    gate_->m_nStatus = c.status;
    open(gate_);
    ASSERT_EQ(frame.GetSettingDvr() != nullptr, c.opens);
    if (!c.opens) continue;
    QV_cPop_SettingDvr* window = frame.GetSettingDvr();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), CMainFrame::kSettingSize);
    EXPECT_EQ(window->windowTitle(), "Gate");
    EXPECT_EQ(Send(UM_QUERY_SETTING_OPEN), 1);
    EXPECT_EQ(Send(UM_GET_SETTING_DVR), LRESULT(AsWParam(gate_)));
    const QPoint centre = window->geometry().center();
    EXPECT_NEAR(centre.x(), frame.mapToGlobal(frame.rect().center()).x(), 2);
    open(gate_);
    open(pier_);
    EXPECT_EQ(frame.GetSettingDvr(), window) << "one window; repeats change nothing";
    QV_cUserDB::QVMessage(UM_DVR_STATUS, WPARAM(pier_->GetID()), 0);
    EXPECT_EQ(frame.GetSettingDvr(), window) << "another DVR's status";
    QV_cUserDB::QVMessage(UM_DVR_STATUS, WPARAM(gate_->GetID()), 0);
    EXPECT_EQ(frame.GetSettingDvr(), nullptr) << "its DVR disconnected";
  }
  EXPECT_TRUE(WaitFor([&] { return dvr_->SettingConnections() >= 4; })) << "each window connects to port + 1";

  // From here Gate is logged in for real: the keep-alive takes down a made-up
  // status with no connection behind it (on a slow machine, at any moment),
  // but keeps a real one. What it posted for the made-up one is let through
  // first.
  gate_->m_nStatus = 0;
  RunEvents(200);
  gate_->Connect(0);
  ASSERT_TRUE(WaitFor([&] { return gate_->GetStatus() == 2 && gate_->m_nPending < 0; }, 30000));
  open(gate_);
  ASSERT_TRUE(frame.GetSettingDvr());
  QTest::keyClick(frame.GetSettingDvr(), Qt::Key_Escape);  // Cancel asks the main window to close it
  EXPECT_TRUE(WaitFor([&] { return frame.GetSettingDvr() == nullptr; }));

  // A close request left over from a window that went is not for the next one.
  open(gate_);
  ASSERT_TRUE(frame.GetSettingDvr());
  frame.GetSettingDvr()->hide();
  QV_cUserDB::PostToMainWnd(UM_CLOSE_DVR_SETTING, 0, 0);
  open(gate_);
  QV_cPop_SettingDvr* next = frame.GetSettingDvr();
  ASSERT_TRUE(next && next->isVisible());
  LogOnAs(3);  // the keep-alive rests while nobody is logged on (no log-out notice yet)
  RunEvents(50);
  EXPECT_EQ(frame.GetSettingDvr(), next);

  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
  EXPECT_EQ(frame.GetSettingDvr(), nullptr) << "logging out closes it";
  EXPECT_EQ(Send(UM_GET_SETTING_DVR), 0);
}

}  // namespace
