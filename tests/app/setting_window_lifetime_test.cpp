// The DVR-setting window's life in the main window, against a simulated DVR:
// its DVR drops while a notice box stands over it (the program's own boxes),
// a held Setting-DVR button on a DVR whose setting port refuses, and a DVR
// that hangs while an upload waits for its acknowledgement. ASan watches
// every window that goes.
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include <chrono>

#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cPop_SettingDvr.h"
#include "QV_cSett_Record.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "frame_test_support.h"
#include "menu/site_menu.h"
#include "menu_choice.h"
#include "operator_notices.h"
#include "protocol/config_layout.h"
#include "setting_packet.h"
#include "shots.h"
#include "tree_rows.h"
#include "ui_thread.h"

namespace {

using namespace std::chrono_literals;

constexpr char kCantOpen[] = "Can't be opened now.";
constexpr char kUnconfirmed[] = "The DVR disconnected; changes not confirmed by the DVR may not have been applied.";
constexpr char kUnsent[] = "The changes that were not applied have not been sent to the DVR.";

std::vector<QMessageBox*> NoticeBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
  return boxes;
}

// Watches the program's notice boxes from a timer, and closes them (OK) once
// `closeWhen` holds; a box that ran an event loop of its own would be closed
// from inside it. Keeps each box's text and parent as it first saw it.
class BoxWatch {
 public:
  struct Seen {
    QPointer<QMessageBox> box;
    QString text;
    QObject* parent;
  };

  explicit BoxWatch(std::function<bool()> closeWhen) : closeWhen_(std::move(closeWhen)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  int Count(const QString& text) const {
    return int(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.text == text; }));
  }

  std::vector<Seen> seen;

 private:
  void Tick() {
    for (QMessageBox* box : NoticeBoxes()) {
      if (std::none_of(seen.begin(), seen.end(), [box](const Seen& s) { return s.box == box; }))
        seen.push_back({box, box->text(), box->parent()});
    }
    if (!closeWhen_()) return;
    for (QMessageBox* box : NoticeBoxes()) box->button(QMessageBox::Ok)->click();
  }

  std::function<bool()> closeWhen_;
  QTimer timer_;
};

class SettingLifetimeTest : public FrameTest {
 protected:
  // Location, North {Gate}, Gate on the simulator.
  CMainFrame& OpenBook(dvrsim::SimConfig config = SimulatedDvr()) {
    dvr_ = std::make_unique<dvrsim::DvrSimulator>(std::move(config));
    dvr_->Start();
    AddGroup("North");
    AddDvr("North", "Gate", "k-gate", dvr_->Port());
    CMainFrame& frame = OpenFrame();
    gate_ = frame.GetUpdateData()->GetInfo("k-gate");
    return frame;
  }
  void TearDown() override {
    QCursor::setPos(QPoint(0, 0));
    frame_.reset();
    dvr_.reset();
    FrameTest::TearDown();
  }
  // Gate's report connection, logged in.
  bool ConnectGate() {
    gate_->Connect(0);
    return WaitFor([&] { return gate_->GetStatus() >= 2 && gate_->m_nPending < 0; }, 30000);
  }
  // Opens Gate's setting window as its menu command does, and waits for the
  // DVR's configuration.
  QPointer<QV_cPop_SettingDvr> OpenLoaded() {
    QV_cUserDB::SendToMainWnd(UM_OPEN_DVR_SETTING, AsWParam(gate_), 0);
    QPointer<QV_cPop_SettingDvr> window = frame_->GetSettingDvr();
    if (!window || !WaitFor([&] { return window && window->DvrInfo() && window->Tabs()->tabBar()->isEnabled(); }, 20000))
      return nullptr;
    return window;
  }
  // Changes the Record page, as the operator does.
  static void EditRecord(QV_cPop_SettingDvr& window) {
    QTabBar* tabs = window.Tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(QV_cPop_SettingDvr::kRecordTab).center());
    QComboBox* resolution = window.RecordPage()->ResolutionList();
    resolution->setFocus();
    QTest::keyClick(resolution, resolution->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
  }
  // Changes the Record page and presses its Apply.
  static void ApplyRecordChange(QV_cPop_SettingDvr& window) {
    EditRecord(window);
    QTest::mouseClick(window.RecordPage()->ApplyButton(), Qt::LeftButton);
  }
  // The main window with the boxes over it, as the operator sees it.
  void Shot(const QString& name) const {
    QImage screen = frame_->grab().toImage();
    QPainter painter(&screen);
    for (QMessageBox* box : NoticeBoxes())
      painter.drawPixmap(box->geometry().topLeft() - frame_->geometry().topLeft(), box->grab());
    painter.end();
    SaveShot(screen, name);
  }

  std::unique_ptr<dvrsim::DvrSimulator> dvr_;
  QV_cUserInfo* gate_ = nullptr;
};

// The DVR drops while the active setting window has a notice box over it
// ("Connection Error" as the setting connection breaks, or "Successful
// update" still open): its status goes to 0, the window goes, the boxes stay
// until the operator closes them, and the program goes on: the DVR comes
// back and its setting window opens again.
TEST_F(SettingLifetimeTest, DvrDropsUnderAnOpenNoticeBox) {
  operator_notices::Install();
  CMainFrame& frame = OpenBook();
  const std::uint16_t port = dvr_->Port();
  for (const bool upload : {false, true}) {
    SCOPED_TRACE(upload ? "Successful update" : "Connection Error");
    ASSERT_TRUE(ConnectGate());
    QPointer<QV_cPop_SettingDvr> window = OpenLoaded();
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }, 10000));
    bool closing = false;  // the operator closes the boxes once he has seen them all
    BoxWatch boxes([&] { return closing; });
    if (upload) {
      ApplyRecordChange(*window);
      ASSERT_TRUE(WaitFor([&] { return boxes.Count("Successful update") == 1; }, 20000));
    }
    dvr_->Stop();  // the keep-alive gives the DVR up within its 3.5 s
    ASSERT_TRUE(WaitFor([&] { return !window; }, 30000)) << "the window is freed";
    EXPECT_EQ(frame.GetSettingDvr(), nullptr);
    EXPECT_EQ(gate_->GetStatus(), 0);
    ASSERT_TRUE(WaitFor([&] { return int(boxes.seen.size()) == (upload ? 2 : 1); }));
    RunEvents(300);
    for (const auto& seen : boxes.seen)
      EXPECT_TRUE(seen.box && seen.box->isVisible()) << "stays until the operator closes it: " << seen.text.toStdString();
    if (upload && boxes.seen.size() == 2 && boxes.seen[0].box && boxes.seen[1].box) {
      EXPECT_NE(boxes.seen[1].box->pos(), boxes.seen[0].box->pos()) << "the later box does not lie over the first";
    }
    if (upload) Shot("setting_dvr_dropped_under_successful_update");
    closing = true;
    ASSERT_TRUE(WaitFor([] { return NoticeBoxes().empty(); }));
    // One word of the loss, whichever side noticed it first.
    EXPECT_EQ(boxes.Count("Connection Error") + boxes.Count("The DVR disconnected."), 1);
    EXPECT_EQ(boxes.Count("Successful update"), upload ? 1 : 0);
    EXPECT_EQ(int(boxes.seen.size()), upload ? 2 : 1);
    for (const auto& seen : boxes.seen) EXPECT_EQ(seen.parent, &frame) << seen.text.toStdString();
    dvr_->Start(port);
  }
  ASSERT_TRUE(ConnectGate());
  QPointer<QV_cPop_SettingDvr> again = OpenLoaded();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->IsConnected());
}

// With the setting window open and an edit not applied, the operator presses
// the Session button and the DVR drops while "Log out?" waits for an answer:
// the loss notice, larger than the question and centred like it, stands
// aside, and so does any notice after it: none lies over the question, and
// each lies wholly on the screen.
TEST_F(SettingLifetimeTest, ALossNoticeStandsAsideFromTheOpenQuestion) {
  operator_notices::Install();
  CMainFrame& frame = OpenBook();
  // The first tick's session handling asks "Log out?" too, declined by the
  // test's hook: a real box then, on a slow machine before the watch below
  // runs, would stand unanswered.
  frame.GetMenuView()->OnTimer();
  RunEvents(50);
  QV_cUserDB::SetConfirmHook(nullptr);  // the real question box
  ASSERT_TRUE(ConnectGate());
  QPointer<QV_cPop_SettingDvr> window = OpenLoaded();
  ASSERT_TRUE(window);
  EditRecord(*window);  // not applied

  // The question runs its own event loop: the rest happens from a timer in it.
  QPointer<QMessageBox> question;
  std::vector<std::pair<QString, QRect>> shown;  // every box as it stood once the notices had come
  QElapsedTimer sinceQuestion, sinceNotice;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const std::vector<QMessageBox*> boxes = NoticeBoxes();
    if (!question) {
      for (QMessageBox* box : boxes)
        if (box->text() == "Log out?") question = box;
      if (!question) return;
      sinceQuestion.start();
      dvr_->Stop();  // the keep-alive gives the DVR up within its 3.5 s
    }
    const bool noticed = boxes.size() >= 2;
    if (noticed && !sinceNotice.isValid()) sinceNotice.start();
    if (noticed ? sinceNotice.elapsed() < 1000 : sinceQuestion.elapsed() < 30000) return;  // any later notice too
    for (QMessageBox* box : boxes) shown.emplace_back(box->text(), box->frameGeometry());
    Shot("setting_dvr_lost_beside_the_log_out_question");
    watch.stop();
    for (QMessageBox* box : boxes)
      if (box != question) box->button(QMessageBox::Ok)->click();
    question->button(QMessageBox::Cancel)->click();
  });
  watch.start();
  QTest::mouseClick(frame.GetMenuView()->Button(QV_cMenuView::kSession), Qt::LeftButton, {}, {20, 20});
  ASSERT_TRUE(WaitFor([&] { return !watch.isActive(); }, 30000)) << "a loss notice beside the question";
  EXPECT_TRUE(QV_cUserDB::GetPermision() < 3) << "the question was declined";
  ASSERT_GE(shown.size(), 2u);
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& box) { return box.first.contains(kUnsent); }));
  const QRect screen = frame.screen()->availableGeometry();
  const auto asked = std::find_if(shown.begin(), shown.end(), [](const auto& box) { return box.first == "Log out?"; });
  ASSERT_NE(asked, shown.end());
  for (const auto& [text, at] : shown) {
    EXPECT_TRUE(screen.contains(at)) << text.toStdString();
    if (text != asked->first) EXPECT_FALSE(at.intersects(asked->second)) << text.toStdString();
  }
  EXPECT_TRUE(WaitFor([] { return NoticeBoxes().empty(); }));
}

// The operator disconnects or deletes the DVR whose setting window is open
// (from the tree's menu): the window goes without blaming the DVR.
TEST_F(SettingLifetimeTest, TheOperatorsOwnDisconnectOrDeletionClosesTheWindowWithoutANotice) {
  CMainFrame& frame = OpenBook();
  QV_cConnectView* tree = frame.GetControlDlg()->GetConnectView();
  frame.GetMenuView()->OnTimer();  // the first tick: its session handling asks "Log out?", declined
  RunEvents(50);
  confirm_ = true;  // "Are you sure you wish to continue?"
  for (const int command : {site_menu::kCmdDisconnect, site_menu::kCmdDeleteDvr}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(ConnectGate());
    QPointer<QV_cPop_SettingDvr> window = OpenLoaded();
    ASSERT_TRUE(window);
    MenuChoice choice(command);
    QTest::mousePress(tree, Qt::RightButton, {}, {60, 2 * TreeRows::kRowHeight + 10});  // Gate's row
    ASSERT_NE(std::find(choice.offered.begin(), choice.offered.end(), command), choice.offered.end());
    EXPECT_EQ(frame.GetSettingDvr(), nullptr);
    // The press came from outside any event loop: the program's loop frees the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(WaitFor([&] { return !window; }));
    RunEvents(200);
    EXPECT_TRUE(notices_.empty()) << notices_.front().toStdString();
  }
  EXPECT_EQ(frame.GetUpdateData()->GetInfo("k-gate"), nullptr) << "deleted";
  gate_ = nullptr;
}

// The window closes while its Motion Area page takes pictures from the
// DVR's live window: the page withdraws its request from that window.
TEST_F(SettingLifetimeTest, AClosedWindowWithdrawsItsPictureRequest) {
  struct LiveWindow : MessageWindow {
    ~LiveWindow() override { QV_cUserInfo::UnbindWindow(this); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
      if (msg == UM_SNAPSHOT) requester = wParam;
      return 0;
    }
    WPARAM requester = 0;  // the page it takes pictures for
  } live;
  // A camera on the first channel: a live connection that hears nothing for
  // ten seconds is given up, and a slow machine can take that long here.
  dvrsim::SimConfig config = SimulatedDvr();
  config.channel.push_back({.stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264", .rateCode = 4});
  OpenBook(config);
  ASSERT_TRUE(ConnectGate());
  gate_->Connect(1);
  // Once the grid view has bound its windows, the test's takes the first channel's place.
  ASSERT_TRUE(WaitFor([&] { return gate_->GetStatus() == 4 && gate_->Get264_Live(0); }, 30000));
  gate_->Set264_Live(&live, 0);
  QPointer<QV_cPop_SettingDvr> window = OpenLoaded();
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitFor([&] { return live.requester != 0; })) << "the page asks for pictures once it has the block";
  QTest::keyClick(window.data(), Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return !window; }));
  EXPECT_EQ(live.requester, 0u);
}

// Held on Setting-DVR while the DVR's setting port refuses: one press makes
// one attempt and one notice however long it is held; the next press one
// more. A failed window whose DVR then disconnects goes
// without a word.
class HeldButtonTest : public SettingLifetimeTest, public testing::WithParamInterface<bool> {};

TEST_P(HeldButtonTest, OnePressOneAttemptOneNotice) {
  const bool refuseLogIn = GetParam();
  dvrsim::SimConfig config = SimulatedDvr();
  config.setting.refuseLogin = refuseLogIn;
  CMainFrame& frame = OpenBook(config);
  ASSERT_TRUE(ConnectGate());
  if (!refuseLogIn) {
    ASSERT_TRUE(dvr_->SetListening(false));  // the report connection stays
  }
  QV_cMenuView* tools = frame.GetMenuView();
  tools->OnTimer();  // the first tick: its session handling asks "Log out?", declined
  RunEvents(50);
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);
  tools->OnTimer();
  QV_cMenuButton* button = tools->Button(QV_cMenuView::kSettingDvr);
  ASSERT_TRUE(button->isEnabled());

  std::vector<QV_cPop_SettingDvr*> windows;
  int destroyed = 0;
  QObject watching;  // goes before `destroyed`
  const auto hold = [&](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
      QV_cPop_SettingDvr* w = frame.GetSettingDvr();
      if (w && (windows.empty() || windows.back() != w)) {
        windows.push_back(w);
        QObject::connect(w, &QObject::destroyed, &watching, [&] { ++destroyed; });
      }
      RunEvents(10);
    }
  };
  const QPoint inside(20, 20);
  QCursor::setPos(button->mapToGlobal(inside));
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(WaitFor([&] { return !notices_.empty(); }, 20000));
  hold(2s);
  EXPECT_EQ(windows.size(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(notices_, std::vector<QString>{kCantOpen});
  EXPECT_FALSE(frame.GetSettingDvr()->isVisible());
  // Released with the cursor resting on the button: still nothing more.
  QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
  hold(500ms);
  EXPECT_EQ(notices_.size(), 1u);

  // The second press: one more attempt, in a new window.
  QTest::mouseClick(button, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(WaitFor([&] { return notices_.size() == 2; }, 20000));
  hold(1s);
  QCursor::setPos(QPoint(0, 0));
  EXPECT_EQ(notices_, std::vector<QString>(2, kCantOpen));
  EXPECT_EQ(windows.size(), 2u);
  EXPECT_EQ(destroyed, 1) << "the failed window went when the next one came";
  if (refuseLogIn) {
    EXPECT_EQ(dvr_->SettingConnections(), 2);
  }

  PostToUiThread([this] { gate_->DisConnectLost(); });  // as the keep-alive does
  ASSERT_TRUE(WaitFor([&] { return frame.GetSettingDvr() == nullptr; }));
  RunEvents(100);
  EXPECT_EQ(notices_.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(RefusedSettingPort, HeldButtonTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "LogInRefused" : "PortClosed"; });

// The DVR hangs during an Apply: no acknowledgement comes, and the keep-alive
// gives the DVR up. The window closes, says once that the change is
// unconfirmed, and its setting session says goodbye.
TEST_F(SettingLifetimeTest, HungDvrDuringApplyClosesTheWindowWithOneNotice) {
  operator_notices::Install();
  CMainFrame& frame = OpenBook();
  ASSERT_TRUE(ConnectGate());
  QPointer<QV_cPop_SettingDvr> window = OpenLoaded();
  ASSERT_TRUE(window);
  dvr_->SetSettingFault({dvrsim::SettingFault::NeverAcknowledge, -1});
  ApplyRecordChange(*window);
  ASSERT_TRUE(dvr_->WaitForPacket(dvrsetting::kRecordSection, 1, 20s));
  bool closing = false;
  BoxWatch boxes([&] { return closing; });
  PostToUiThread([this] { gate_->DisConnectLost(); });  // as the keep-alive does when its sends time out
  ASSERT_TRUE(WaitFor([&] { return !window; }, 20000));
  EXPECT_EQ(frame.GetSettingDvr(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return !boxes.seen.empty(); }));
  RunEvents(300);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, kUnconfirmed);
  EXPECT_EQ(boxes.seen[0].parent, &frame);
  Shot("setting_dvr_lost_unconfirmed");
  closing = true;
  EXPECT_TRUE(WaitFor([] { return NoticeBoxes().empty(); }));
  EXPECT_TRUE(dvr_->WaitForPacket(dvrsetting::kOpDisconnect, 1, 20s));
}

}  // namespace
