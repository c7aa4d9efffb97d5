// The tool bar driven through its buttons: the log-on dialog of the first
// tick and the first administrator, log-out, the buttons an operator may use
// for each DVR state, one Setting-DVR request per click, the screen-division
// picker and the clock.
#include <QCursor>
#include <QTest>

#include "QV_cFormView.h"
#include "QV_cLattice.h"
#include "QV_cLogBox.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cPop_SettingDvr.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "frame_test_support.h"
#include "lattice_grid.h"
#include "shots.h"
#include "tool_bar_rules.h"

namespace {

class ToolBarTest : public FrameTest {
 protected:
  CMainFrame& Open() {
    CMainFrame& frame = OpenFrame();
    tools_ = frame.GetMenuView();
    return frame;
  }
  // The first tick's session handling, done (somebody is logged on: it only
  // asks "Log out?", which is declined).
  void FirstTick() {
    tools_->OnTimer();
    RunEvents(50);
    questions_.clear();
  }
  void Press(int button) {
    QTest::mouseClick(tools_->Button(button), Qt::LeftButton, {}, QPoint(20, 20));
    RunEvents(50);
  }
  bool Enabled(int button) const { return tools_->Button(button)->isEnabled(); }

  QV_cMenuView* tools_ = nullptr;
};

TEST_F(ToolBarTest, FirstTickShowsTheLogOnDialogOnceAndSessionLogsOnAndOut) {
  LogOnAs(3);
  Open();
  HeardWindow bus;
  int shown = 0;
  bool firstAdministrator = false;
  const auto logOn = [&](const QString& password, bool confirm) {
    WhenModal([&, password, confirm](QWidget* modal) {
      ++shown;
      auto* box = dynamic_cast<QV_cLogBox*>(modal);
      ASSERT_TRUE(box);
      firstAdministrator = box->IsFirstAdministrator();
      QTest::keyClicks(box->IdEdit(), "chief");
      QTest::keyClick(box->IdEdit(), Qt::Key_Return);
      QTest::keyClicks(box->PasswordEdit(), password);
      QTest::keyClick(box->PasswordEdit(), Qt::Key_Return);
      if (confirm) {
        QTest::keyClicks(box->ConfirmEdit(), password);
        QTest::keyClick(box->ConfirmEdit(), Qt::Key_Return);
      }
    });
  };
  logOn("Secret1", true);
  ASSERT_TRUE(WaitFor([&] { return QV_cUserDB::GetPermision() == 0; }, 20000)) << "by the timer's first tick";
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(firstAdministrator);
  EXPECT_TRUE(tools_->Button(QV_cMenuView::kSession)->SecondImage());
  ASSERT_EQ(bus.Count(UM_LOGON_CHANGED), 1);
  EXPECT_EQ(bus.heard.back().w, 1u);
  EXPECT_TRUE(Enabled(QV_cMenuView::kUserAccount));
  tools_->OnTimer();
  tools_->OnTimer();
  RunEvents(100);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "later ticks never start it again";

  // Log out: asked first; Cancel changes nothing.
  confirm_ = false;
  Press(QV_cMenuView::kSession);
  EXPECT_EQ(questions_, std::vector<QString>{"Log out: Log out?"});
  EXPECT_EQ(QV_cUserDB::GetPermision(), 0);
  confirm_ = true;
  Press(QV_cMenuView::kSession);
  EXPECT_EQ(QV_cUserDB::GetPermision(), 3);
  EXPECT_FALSE(tools_->Button(QV_cMenuView::kSession)->SecondImage());
  EXPECT_EQ(bus.heard.back().msg, UINT(UM_LOGON_CHANGED));
  EXPECT_EQ(bus.heard.back().w, 0u);
  EXPECT_FALSE(Enabled(QV_cMenuView::kUserAccount));

  // Logged off, Session shows the same dialog object, now for an account.
  QV_cLogBox* box = tools_->LogBox();
  logOn("Secret1", false);
  Press(QV_cMenuView::kSession);
  EXPECT_TRUE(WaitFor([&] { return QV_cUserDB::GetPermision() == 0; }));
  EXPECT_EQ(tools_->LogBox(), box);
  EXPECT_FALSE(firstAdministrator);
  EXPECT_EQ(shown, 2);
}

// Setting-DVR: an administrator with a selected DVR that is logged in. User
// account: an administrator. Mic: never. A group row keeps Setting-DVR as it was.
TEST_F(ToolBarTest, ButtonsFollowTheOperatorAndTheSelectedDvr) {
  AddGroup("North");
  AddDvr("North", "Gate", "k-gate");
  CMainFrame& frame = Open();
  FirstTick();
  QV_cUserInfo* gate = frame.GetUpdateData()->GetInfo("k-gate");
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);
  ASSERT_EQ(tools_->SelectedSite(), gate);
  for (int level : {0, 2, 3}) {
    for (int status : {0, 1, 2, 4, 12, 14}) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", status " << status);
      LogOnAs(level);
      gate->m_nStatus = status;
      tools_->OnTimer();
      EXPECT_EQ(Enabled(QV_cMenuView::kSettingDvr), level == 0 && status >= 2);
      EXPECT_EQ(Enabled(QV_cMenuView::kUserAccount), level == 0);
      EXPECT_FALSE(Enabled(QV_cMenuView::kMic));
      EXPECT_TRUE(Enabled(QV_cMenuView::kPopup));
    }
  }
  LogOnAs(0);
  gate->m_nStatus = 4;
  tools_->OnTimer();
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, -1);
  gate->m_nStatus = 0;
  tools_->OnTimer();
  EXPECT_EQ(tools_->SelectedSite(), nullptr);
  EXPECT_TRUE(Enabled(QV_cMenuView::kSettingDvr)) << "a group row keeps the last state";
  QCursor::setPos(tools_->Button(QV_cMenuView::kSettingDvr)->mapToGlobal(QPoint(20, 20)));
  Press(QV_cMenuView::kSettingDvr);
  RunEvents(300);
  EXPECT_EQ(frame.GetSettingDvr(), nullptr) << "no DVR selected: nothing opens";
  QCursor::setPos(QPoint(0, 0));
  RunEvents(150);
  SaveShot(tools_->grab().toImage(), "tool_bar");
}

// A click opens one window with one setting connection. The cursor resting on
// the button afterwards asks for nothing more, even once that window is no
// longer shown (a failed window hides itself).
TEST_F(ToolBarTest, SettingDvrClickOpensOneWindowAndNothingMore) {
  dvrsim::DvrSimulator dvr(SimulatedDvr());
  dvr.Start();
  AddGroup("North");
  AddDvr("North", "Gate", "k-gate", dvr.Port());
  CMainFrame& frame = Open();
  FirstTick();
  QV_cUserInfo* gate = frame.GetUpdateData()->GetInfo("k-gate");
  gate->m_nStatus = 2;
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);
  tools_->OnTimer();
  ASSERT_TRUE(Enabled(QV_cMenuView::kSettingDvr));
  QV_cMenuButton* button = tools_->Button(QV_cMenuView::kSettingDvr);
  QCursor::setPos(button->mapToGlobal(QPoint(20, 20)));
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(WaitFor([&] { return frame.GetSettingDvr() != nullptr; }));
  QV_cPop_SettingDvr* window = frame.GetSettingDvr();
  EXPECT_TRUE(WaitFor([&] { return dvr.SettingConnections() == 1; }));
  window->hide();
  RunEvents(10 * QV_cButton::kRepeatMs);
  EXPECT_EQ(frame.GetSettingDvr(), window) << "no second window";
  EXPECT_EQ(dvr.SettingConnections(), 1);
  QCursor::setPos(QPoint(0, 0));
  RunEvents(150);
}

TEST_F(ToolBarTest, WindowCellOpensThePickerBelowItsButton) {
  CMainFrame& frame = Open();
  FirstTick();
  Press(QV_cMenuView::kWindowCell);
  QV_cLattice* picker = tools_->Lattice();
  ASSERT_TRUE(picker && picker->isVisible());
  EXPECT_EQ(picker->geometry(), QRect(tools_->mapToGlobal(QPoint(240, 39)), QSize(189, 272)));
  const QPoint twoByThree = lattice_grid::LatticeCell(1, 2).center();  // columns 0-1, rows 0-2
  QTest::mouseMove(picker, twoByThree);
  QTest::mouseClick(picker, Qt::LeftButton, {}, twoByThree);
  EXPECT_FALSE(picker->isVisible());
  EXPECT_EQ(frame.GetFormView()->Grid(), QSize(2, 3));
}

TEST_F(ToolBarTest, ClockTextAndPlace) {
  EXPECT_EQ(tool_bar::ClockText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), "2024-03-05  07:08:09");
  EXPECT_EQ(tool_bar::ClockLeft(1024, 200), 814) << "10 pixels from the right edge";
  EXPECT_EQ(tool_bar::ClockLeft(600, 200), 480) << "never left of 480";

  CMainFrame& frame = Open();
  FirstTick();
  const auto drawn = [&] {
    const QImage shot = tools_->grab().toImage();
    const QRect clock = tools_->ClockRect();
    // The clock's ground is black; the bar's own is (4, 0, 0).
    return std::pair(clock, shot.pixelColor(clock.left() + 1, clock.top() + 1) == QColor(Qt::black) &&
                                shot.pixelColor(clock.left() - 2, clock.top() + 1) == QColor(4, 0, 0));
  };
  auto [wide, wideDrawn] = drawn();
  EXPECT_TRUE(wideDrawn);
  EXPECT_EQ(wide.right() + 1, tools_->width() - 10);
  EXPECT_EQ(wide.top(), 11);
  QV_cUserDB::QVMessage(UM_BTN_POPUP, UM_BTN_POPUP, 0);  // the docking bar away: the bar is the window's width
  frame.resize(620, 600);
  RunEvents(50);
  ASSERT_GT(tools_->width(), 500);
  ASSERT_LT(tools_->width(), 480 + 10 + wide.width());
  auto [narrow, narrowDrawn] = drawn();
  EXPECT_TRUE(narrowDrawn);
  EXPECT_EQ(narrow.left(), 480);
}

}  // namespace
