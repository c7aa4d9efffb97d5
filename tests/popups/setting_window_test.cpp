// The DVR-setting window against the simulator's setting port, offscreen:
// its life (connect, disk and version requests, tabs, pings, closing), what
// each page uploads as the DVR receives it, and what an acknowledgement, a
// refusal or a dropped connection does to the held block and to "Apply".
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "QV_cDvrInfo.h"
#include "QV_cSett_Event.h"
#include "QV_cSett_Event_00.h"
#include "QV_cSett_Event_88.h"
#include "QV_cSett_MotionArea.h"
#include "QV_cSett_Network.h"
#include "QV_cSett_Record.h"
#include "QV_cSett_Setup.h"
#include "QV_cSett_System.h"
#include "QV_cUserDB.h"
#include "config_fields.h"
#include "qv_messages.h"
#include "setting_packet.h"
#include "setting_window_fixture.h"
#include "wait_for.h"

using namespace dvrsetting;
using dvrsim::SettingFault;

namespace {

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

void PickEntry(QComboBox* list, int entry) {
  list->setFocus();
  while (list->currentIndex() < entry) QTest::keyClick(list, Qt::Key_Down);
  while (list->currentIndex() > entry) QTest::keyClick(list, Qt::Key_Up);
}

std::vector<int> Opcodes(const dvrsim::DvrSimulator& sim) {
  std::vector<int> opcodes;
  for (const auto& packet : sim.ReceivedPackets()) opcodes.push_back(packet.header.opcode);
  return opcodes;
}

int Count(const std::vector<int>& opcodes, int opcode) { return int(std::count(opcodes.begin(), opcodes.end(), opcode)); }

std::vector<std::uint8_t> HeldSection(const QV_cPop_SettingDvr& window, int code) {
  return CopySection(window.DvrInfo(), code);
}

}  // namespace

// ---- life ---------------------------------------------------------------------------

TEST(SettingWindow, ConnectsAsksForDiskAndVersionAndPingsOnEveryTabChange) {
  SettingWindowFixture f;
  f.Open();
  EXPECT_FALSE(f.window->Tabs()->tabBar()->isEnabled());
  ASSERT_TRUE(f.WaitUntil([&] { return f.window->Tabs()->tabBar()->isEnabled(); }));
  ASSERT_TRUE(f.WaitUntil([&] { return f.window->DvrInfo() != nullptr; }));
  EXPECT_EQ(Opcodes(f.sim), (std::vector<int>{kOpLogin, kOpConfig, kOpDiskInfo, kOpVersion}));
  EXPECT_TRUE(f.window->SystemPage()->isVisible());
  EXPECT_EQ(f.window->size(), QSize(650, 550));

  QTabBar* tabs = f.window->Tabs()->tabBar();
  for (int tab : {2, 3, 1, 0}) SettingWindowFixture::ClickTab(tabs, tab);
  ASSERT_TRUE(f.WaitForPacket(kOpPing, 4));
  EXPECT_EQ(f.window->Tabs()->currentIndex(), 0);
  EXPECT_EQ(f.closeRequests, 0);

  QTest::keyClick(f.window.get(), Qt::Key_Escape);
  ASSERT_TRUE(f.WaitUntil([&] { return !f.window; }));
  EXPECT_EQ(f.closeRequests, 1);
  EXPECT_TRUE(f.WaitForPacket(kOpDisconnect));
}

TEST(SettingWindow, CancelWhileConnectingEndsTheAttempt) {
  SettingWindowFixture f;
  f.Open();
  f.window->reject();  // Escape before the DVR has answered
  ASSERT_TRUE(f.WaitUntil([&] { return !f.window; }));
  RunEvents(200);
  EXPECT_EQ(Count(Opcodes(f.sim), kOpConfig), 0);
  EXPECT_TRUE(f.Notices().empty());
}

TEST(SettingWindow, RefusedLogInsAreToldAndHideTheWindow) {
  const struct {
    QString password;
    const char* notice;
  } cases[] = {
      {"wrong", "Can't be opened now."},
      {QString(30, 'p'), "The DVR's user ID and password together are too long to log in."},
  };
  for (const auto& c : cases) {
    SettingWindowFixture f;
    f.Open("admin", c.password);
    ASSERT_TRUE(f.WaitUntil([&] { return !f.window->isVisible(); })) << c.notice;
    ASSERT_EQ(f.Notices().size(), 1u);
    EXPECT_EQ(f.Notices()[0], c.notice);
    EXPECT_FALSE(f.window->IsConnected());
    EXPECT_EQ(f.window->DvrInfo(), nullptr);
  }
}

TEST(SettingWindow, OnlyAnAdministratorOpensItAndLoggingOutClosesIt) {
  {
    SettingWindowFixture f;
    const QString user[] = {"viewer", "", "2"};
    QV_cUserDB::SetLogOn(user);
    f.Open();
    ASSERT_TRUE(f.WaitUntil([&] { return !f.window; }));
    RunEvents(100);
    EXPECT_EQ(f.sim.SettingConnections(), 0);
    EXPECT_EQ(f.Notices().size(), 1u);
  }
  SettingWindowFixture f;
  ASSERT_TRUE(f.OpenAndLoad());
  QV_cUserDB::SetLogOff();
  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
  ASSERT_TRUE(f.WaitUntil([&] { return !f.window; }));
  EXPECT_TRUE(f.WaitForPacket(kOpDisconnect));
}

TEST(SettingWindow, DvrThatEndsTheSessionOrSendsBadDataIsLeft) {
  {
    // A version reply with an impossible header: the session ends and the window closes.
    SettingWindowFixture f;
    f.sim.SetSettingFault({SettingFault::BadOpcode, kOpVersion});
    f.Open();
    ASSERT_TRUE(f.WaitUntil([&] { return !f.window; }));
    EXPECT_EQ(f.closeRequests, 1);
  }
  // A configuration block cut short: "Wrong Data", no block, no session; the window stays.
  SettingWindowFixture f;
  f.sim.SetSettingFault({SettingFault::ShortBlock, kOpConfig});
  f.Open();
  ASSERT_TRUE(f.WaitUntil([&] { return !f.Notices().empty(); }));
  EXPECT_EQ(f.Notices()[0], "Wrong Data");
  EXPECT_EQ(f.window->DvrInfo(), nullptr);
  EXPECT_FALSE(f.window->IsConnected());
  EXPECT_FALSE(f.window->RecordPage()->ApplyButton()->isEnabled());
  EXPECT_EQ(f.closeRequests, 0);
}

// ---- uploads ------------------------------------------------------------------------

TEST(SettingWindow, AcknowledgementZeroCommitsOthersDoNotAndSaySo) {
  SettingWindowFixture f;
  ASSERT_TRUE(f.OpenAndLoad());
  SettingWindowFixture::ClickTab(f.window->Tabs()->tabBar(), QV_cPop_SettingDvr::kRecordTab);
  QV_cSett_Record* page = f.window->RecordPage();
  const auto before = HeldSection(*f.window, kRecordSection);

  f.sim.SetUploadResult(5);
  PickEntry(page->GridList(2, 1), 0);  // Panic quality "Max"
  Click(page->ApplyButton());
  ASSERT_TRUE(f.WaitUntil([&] { return !f.Notices().empty(); }));
  EXPECT_EQ(f.Notices().back(), "Failure update [ErrCode : 5]");
  EXPECT_EQ(HeldSection(*f.window, kRecordSection), before);
  EXPECT_TRUE(page->ApplyButton()->isEnabled()) << "the change did not reach the DVR";

  f.sim.SetUploadResult(0);
  Click(page->ApplyButton());
  ASSERT_TRUE(f.WaitUntil([&] { return f.Notices().size() == 2; }));
  EXPECT_EQ(f.Notices().back(), "Successful update");
  EXPECT_EQ(HeldSection(*f.window, kRecordSection), f.DvrSection(kRecordSection));
  EXPECT_NE(HeldSection(*f.window, kRecordSection), before);
  EXPECT_FALSE(page->ApplyButton()->isEnabled());
}

// From the Setup tab only the sensors' success goes without a box: a refused
// sensor section is told like any other, even when the outputs went through.
TEST(SettingWindow, SetupTellsARefusedSensorSection) {
  SettingWindowFixture f;
  ASSERT_TRUE(f.OpenAndLoad());
  SettingWindowFixture::ClickTab(f.window->Tabs()->tabBar(), QV_cPop_SettingDvr::kEventTab);
  QV_cSett_Setup* page = f.window->EventPage()->SetupPage();
  ASSERT_TRUE(f.window->EventPage()->IsSetup());
  const auto sensors = HeldSection(*f.window, kAlarmInSection);

  f.sim.SetUploadResult(6);
  PickEntry(page->SensorType(0), page->SensorType(0)->currentIndex() == 0 ? 1 : 0);
  Click(page->ApplyButton());
  ASSERT_TRUE(f.WaitForPacket(kAlarmOutSection));
  ASSERT_TRUE(f.WaitUntil([&] { return f.Notices().size() == 2; }));
  RunEvents(100);
  EXPECT_EQ(f.Notices(), (std::vector<QString>(2, "Failure update [ErrCode : 6]")));
  EXPECT_EQ(HeldSection(*f.window, kAlarmInSection), sensors);
  EXPECT_TRUE(page->ApplyButton()->isEnabled());
}

TEST(SettingWindow, DroppedConnectionKeepsTheBlockAndTurnsApplyOff) {
  SettingWindowFixture f;
  ASSERT_TRUE(f.OpenAndLoad());
  SettingWindowFixture::ClickTab(f.window->Tabs()->tabBar(), QV_cPop_SettingDvr::kNetworkTab);
  QV_cSett_Network* page = f.window->NetworkPage();
  const auto before = HeldSection(*f.window, kNetworkSection);

  f.sim.SetSettingFault({SettingFault::NeverAcknowledge, -1});
  Click(page->MailCheck());
  Click(page->ApplyButton());
  ASSERT_TRUE(f.WaitForPacket(kNetworkSection));
  f.sim.Stop();
  ASSERT_TRUE(f.WaitUntil([&] { return !f.Notices().empty(); }));
  EXPECT_EQ(f.Notices().back(), "The DVR disconnected; changes not confirmed by the DVR may not have been applied.");
  EXPECT_EQ(HeldSection(*f.window, kNetworkSection), before);
  EXPECT_FALSE(page->ApplyButton()->isEnabled());
  EXPECT_FALSE(f.window->IsConnected());
  EXPECT_EQ(f.closeRequests, 0) << "the window stays to be read";
}

// Edits the operator has not applied yet are said to be lost with the
// session, whichever side notices the loss first: the setting connection
// breaking, or the DVR's disconnection. The operator's own Disconnect or
// deletion of the DVR closes the window without a word.
TEST(SettingWindow, EditsNotAppliedAreToldAsNotSentWhenTheDvrIsLost) {
  const QString unsent = "\n\nThe changes that were not applied have not been sent to the DVR.";
  enum class Loss { kConnectionBreaks, kDvrDisconnected, kOperatorDisconnected };
  const struct {
    Loss loss;
    bool edited;
    std::vector<QString> told;
  } cases[] = {
      {Loss::kConnectionBreaks, true, {"Connection Error" + unsent}},
      {Loss::kConnectionBreaks, false, {"Connection Error"}},
      {Loss::kDvrDisconnected, true, {"The DVR disconnected." + unsent}},
      {Loss::kDvrDisconnected, false, {"The DVR disconnected."}},
      {Loss::kOperatorDisconnected, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.loss) << (c.edited ? " edited" : " unedited"));
    SettingWindowFixture f;
    ASSERT_TRUE(f.OpenAndLoad());
    SettingWindowFixture::ClickTab(f.window->Tabs()->tabBar(), QV_cPop_SettingDvr::kRecordTab);
    QV_cSett_Record* page = f.window->RecordPage();
    if (c.edited) {
      PickEntry(page->GridList(2, 1), page->GridList(2, 1)->currentIndex() == 0 ? 1 : 0);
      ASSERT_TRUE(page->ApplyButton()->isEnabled());
    }
    if (c.loss == Loss::kConnectionBreaks) {
      f.sim.Stop();
      ASSERT_TRUE(f.WaitUntil([&] { return !f.Notices().empty(); }));
      f.window->OnDvrDisconnected(false);  // then the keep-alive's word: told already
    } else {
      f.window->OnDvrDisconnected(c.loss == Loss::kOperatorDisconnected);
    }
    RunEvents(50);
    EXPECT_EQ(f.Notices(), c.told);
  }
}

// An upload the DVR does not acknowledge in time: the operator is told the
// change may or may not have been applied, and the session ends, so a late
// acknowledgement can never be taken for the answer to a retry. The block
// stays as the DVR confirmed it; the window stays to be read, "Apply" off.
TEST(SettingWindow, UnacknowledgedUploadEndsTheSessionAtItsDeadline) {
  SettingWindowFixture f;
  f.uploadAck = std::chrono::milliseconds(300);  // only the upload is meant to run out of time
  ASSERT_TRUE(f.OpenAndLoad());
  SettingWindowFixture::ClickTab(f.window->Tabs()->tabBar(), QV_cPop_SettingDvr::kRecordTab);
  QV_cSett_Record* page = f.window->RecordPage();
  const auto before = HeldSection(*f.window, kRecordSection);

  f.sim.SetSettingFault({SettingFault::NeverAcknowledge, -1});
  PickEntry(page->ResolutionList(), page->ResolutionList()->currentIndex() == 0 ? 1 : 0);
  Click(page->ApplyButton());
  EXPECT_FALSE(page->ApplyButton()->isEnabled()) << "on its way";
  ASSERT_TRUE(f.WaitForPacket(kRecordSection));
  ASSERT_TRUE(f.WaitUntil([&] { return !f.Notices().empty(); }));
  EXPECT_EQ(f.Notices(), std::vector<QString>{"The DVR did not confirm the change; it may or may not have been "
                                              "applied. The setting connection was closed: open the window again "
                                              "to see the DVR's settings."});
  EXPECT_FALSE(f.window->IsConnected());
  EXPECT_TRUE(f.WaitForPacket(kOpDisconnect)) << "the DVR is told goodbye";
  EXPECT_TRUE(f.WaitUntil([&] { return f.sim.OpenConnections() == 0; }));
  EXPECT_FALSE(page->ApplyButton()->isEnabled());
  EXPECT_EQ(HeldSection(*f.window, kRecordSection), before);
  EXPECT_TRUE(f.window->isVisible());
  EXPECT_EQ(f.closeRequests, 0);
  // The DVR's disconnection, told now, adds nothing to what the operator knows.
  f.window->OnDvrDisconnected(false);
  EXPECT_EQ(f.Notices().size(), 1u);
}

// A configuration block cut short, then silence, or one trickling in a byte
// at a time (which would take ten minutes): at the reply deadline from the
// request the session ends as a lost one, told once; the window stays to be
// read.
TEST(SettingWindow, BlockCutShortOrTrickledEndsTheSessionAtItsDeadline) {
  for (const SettingFault fault : {SettingFault::StallMidPayload, SettingFault::Trickle}) {
    SCOPED_TRACE(int(fault));
    SettingWindowFixture f;
    f.reply = std::chrono::seconds(1);
    f.sim.SetSettingFault({fault, kOpConfig, std::chrono::milliseconds(100)});
    const auto opened = std::chrono::steady_clock::now();
    f.Open();
    ASSERT_TRUE(f.WaitUntil([&] { return !f.Notices().empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::seconds(8)) << "bytes do not move the deadline";
    RunEvents(300);
    EXPECT_EQ(f.Notices(), std::vector<QString>{"Connection Error"});
    EXPECT_FALSE(f.window->IsConnected());
    EXPECT_EQ(f.window->DvrInfo(), nullptr);
    EXPECT_FALSE(f.window->RecordPage()->ApplyButton()->isEnabled());
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.closeRequests, 0);
    // A DVR still sending when the connection closes is reset, which may
    // take the goodbye with it.
    if (fault != SettingFault::Trickle) {
      EXPECT_TRUE(f.WaitForPacket(kOpDisconnect));
    }
  }
}

// The acknowledgement is in the socket when its deadline runs out, but the
// socket's read event has not run yet: it is read first and taken as the
// acknowledgement; the session goes on.
TEST(SettingWindow, AnAcknowledgementThatCameByItsDeadlineIsTaken) {
  SettingWindowFixture f;
  f.uploadAck = std::chrono::milliseconds(300);
  ASSERT_TRUE(f.OpenAndLoad());
  SettingWindowFixture::ClickTab(f.window->Tabs()->tabBar(), QV_cPop_SettingDvr::kRecordTab);
  QV_cSett_Record* page = f.window->RecordPage();
  auto* tcp = f.window->findChild<QTcpSocket*>();
  ASSERT_NE(tcp, nullptr);
  std::vector<QPointer<QSocketNotifier>> readEvents;  // gone with the socket if the session ends
  for (QSocketNotifier* notifier : tcp->findChildren<QSocketNotifier*>()) {
    if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled()) readEvents.push_back(notifier);
  }
  ASSERT_FALSE(readEvents.empty());
  for (const auto& notifier : readEvents) notifier->setEnabled(false);  // the read event waits its turn

  PickEntry(page->ResolutionList(), page->ResolutionList()->currentIndex() == 0 ? 1 : 0);
  const auto asked = std::chrono::steady_clock::now();
  Click(page->ApplyButton());
  pollfd watch{int(tcp->socketDescriptor()), POLLIN, 0};
  ASSERT_EQ(::poll(&watch, 1, 20000), 1) << "the acknowledgement has come";
  std::this_thread::sleep_until(asked + 2 * f.uploadAck);
  RunEvents(300);  // the deadline's timer
  for (const auto& notifier : readEvents) {
    if (notifier) notifier->setEnabled(true);
  }
  EXPECT_EQ(f.Notices(), std::vector<QString>{"Successful update"});
  EXPECT_TRUE(f.window->IsConnected());
  EXPECT_EQ(HeldSection(*f.window, kRecordSection), f.DvrSection(kRecordSection)) << "the block took the upload";
}

// Each page's upload as the DVR received it: the section as the DVR sent it,
// with exactly the operator's change.
TEST(SettingWindow, EachPageUploadsItsSectionWithOnlyTheChange) {
  SettingWindowFixture f(16, true);
  ASSERT_TRUE(f.OpenAndLoad());
  QV_cPop_SettingDvr& w = *f.window;
  QV_cSett_Event_88* event = w.EventPage();
  struct Case {
    const char* page;
    int tab;
    std::function<void()> change;
    std::vector<int> codes;  // sections uploaded, in order
    std::function<void(std::vector<std::uint8_t>&)> expect;  // the stored section made into the upload
  };
  const Case cases[] = {
      {"Record", QV_cPop_SettingDvr::kRecordTab, [&] { PickEntry(w.RecordPage()->ResolutionList(), 2); },
       {kRecordSection}, [](auto& s) { s[2] = 2; }},
      {"Network", QV_cPop_SettingDvr::kNetworkTab,
       [&] {
         QLineEdit* receiver = w.NetworkPage()->ReceiverEdit();
         receiver->setFocus();
         receiver->selectAll();
         QTest::keyClicks(receiver, "desk@example.org");
       },
       {kNetworkSection},
       [](auto& s) {
         const std::string text = "desk@example.org";
         std::copy(text.begin(), text.end(), s.begin() + 304);
         s[304 + text.size()] = 0;
       }},
      {"Setup", QV_cPop_SettingDvr::kEventTab,
       [&] { PickEntry(event->SetupPage()->SensorType(9), 0); }, {kAlarmInSection, kAlarmOutSection},
       [](auto& s) {
         if (s.size() == 896) s[56 * 9 + 17] = 0;
       }},
      {"Action", QV_cPop_SettingDvr::kEventTab,
       [&] {
         SettingWindowFixture::ClickTab(event->Tabs()->tabBar(), 2);
         Click(event->ActionPage()->VideoLossPage()->ActionBox(15, QV_cSett_Event_00::kPopup));
       },
       {kVideoLossSection}, [](auto& s) { s[12 + 36 * 15 + 4] |= kActionPopup; }},
  };
  int boxes = 0;
  for (const Case& c : cases) {
    SettingWindowFixture::ClickTab(w.Tabs()->tabBar(), c.tab);
    std::vector<std::vector<std::uint8_t>> expected;
    for (int code : c.codes) {
      expected.push_back(f.DvrSection(code));
      c.expect(expected.back());
    }
    c.change();
    SettingPage* page = nullptr;
    for (SettingPage* p : w.findChildren<SettingPage*>()) {
      if (p->isVisible() && p->ApplyButton()->isEnabled()) page = p;
    }
    ASSERT_NE(page, nullptr) << c.page << ": Apply enabled by the change";
    Click(page->ApplyButton());
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      ASSERT_TRUE(f.WaitForPacket(c.codes[i])) << c.page;
      EXPECT_EQ(f.Uploads(c.codes[i]).back(), expected[i]) << c.page << " section " << c.codes[i];
    }
    // One box per page: from the Setup tab only the alarm outputs' acknowledgement raises one.
    ++boxes;
    ASSERT_TRUE(f.WaitUntil([&] { return int(f.Notices().size()) == boxes; })) << c.page;
    EXPECT_EQ(f.Notices().back(), "Successful update") << c.page;
    for (std::size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(HeldSection(w, c.codes[i]), expected[i]) << c.page;
    EXPECT_FALSE(page->ApplyButton()->isEnabled()) << c.page;
  }
  RunEvents(100);
  EXPECT_EQ(int(f.Notices().size()), boxes);
}
