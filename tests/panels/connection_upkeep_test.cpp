// The keep-alive and the automatic reconnection with their own threads,
// against simulated DVRs: the keep-alive line on each open connection, a
// dropped or frozen DVR taken down and brought back, a stalled DVR that
// never piles up work, DVRs deleted while a pass or a send holds them, and
// stopping while a pass waits for the user-interface thread.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "QV_cMultiLanguage.h"
#include "auto_reconnect.h"
#include "keep_alive.h"
#include "panel_fixture.h"
#include "pump.h"
#include "ui_thread.h"

namespace {

using namespace std::chrono_literals;
using dvrsim::ConnectionKind;

constexpr KeepAliveTiming kFast{.period = 100ms, .liveSilence = 10s};

// A roster of sites made by the test, all logged on.
struct FakeRoster : SiteRoster {
  bool IsLoggedOn() const override { return true; }
  std::vector<std::shared_ptr<QV_cUserInfo>> Sites() const override {
    std::lock_guard lock(mutex);
    return sites;
  }
  std::vector<std::shared_ptr<QV_cUserInfo>> SitesInTreeOrder() const override { return Sites(); }
  bool IsListed(const QV_cUserInfo* site) const override {
    std::lock_guard lock(mutex);
    return std::any_of(sites.begin(), sites.end(), [&](const auto& s) { return s.get() == site; });
  }
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<QV_cUserInfo>> sites;
};

class UpkeepTest : public PanelTest {
 protected:
  // A DVR of group North on dvr's port; the facade opened.
  QV_cUserInfo* OpenWithDvr(const dvrsim::DvrSimulator& dvr, const QString& automatic = "0") {
    AddGroup("North");
    AddDvr({.group = "North", .name = "Gate", .key = "k-gate", .port = dvr.Port(), .automatic = automatic});
    return OpenFacade().GetInfo("k-gate");
  }
  // Opens connection kind and waits until it is up and the next may be asked for.
  static bool ConnectAndWait(QV_cUserInfo* site, int kind, int status) {
    if (kind == 2) {
      // What the search tab prepares: the search connection's first command.
      std::lock_guard lock(site->m_cs);
      site->m_strCommand = "search -c -1 2009 11 3\n";
    }
    site->Connect(kind);
    return PumpUntil([&] { return site->GetStatus() == status && site->m_nPending < 0; });
  }
};

TEST_F(UpkeepTest, KeepAliveLineGoesOnEveryOpenConnection) {
  struct Case {
    int status;
    std::vector<int> kinds;  // connections opened after the report connection
  } cases[] = {{2, {}}, {4, {1}}, {12, {2}}, {14, {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status);
    TearDown();
    SetUp();
    auto dvr = StartDvr();
    QV_cUserInfo* gate = OpenWithDvr(*dvr);
    ASSERT_TRUE(ConnectAndWait(gate, 0, 2));
    int status = 2;
    for (int kind : c.kinds) ASSERT_TRUE(ConnectAndWait(gate, kind, status += kind == 1 ? 2 : 10));

    KeepAlive keepAlive(*data_, kFast);
    keepAlive.Start();
    ASSERT_TRUE(PumpUntil([&] { return KeepAliveLines(*dvr, ConnectionKind::Report) >= 3; }));
    keepAlive.Stop();
    const int rounds = keepAlive.Rounds();
    const int report = KeepAliveLines(*dvr, ConnectionKind::Report);
    EXPECT_LE(report, rounds) << "one line per round";
    EXPECT_EQ(KeepAliveLines(*dvr, ConnectionKind::Live) > 0, c.status == 4 || c.status == 14);
    EXPECT_EQ(KeepAliveLines(*dvr, ConnectionKind::Search) > 0, c.status > 10);
    EXPECT_EQ(gate->GetStatus(), c.status) << "a DVR that answers stays connected";
    gate->DisConnect(0);
  }
}

TEST_F(UpkeepTest, NothingIsSentOrConnectedWhileNobodyIsLoggedOn) {
  auto dvr = StartDvr();
  QV_cUserInfo* gate = OpenWithDvr(*dvr, "1");
  ASSERT_TRUE(ConnectAndWait(gate, 0, 2));
  gate->m_bLiveClosed = 0;
  LogOnAs(3);
  KeepAlive keepAlive(*data_, kFast);
  AutoReconnect reconnect(*data_, 50ms);
  keepAlive.Start();
  reconnect.Start();
  ASSERT_TRUE(PumpUntil([&] { return keepAlive.Rounds() >= 4 && reconnect.Passes() >= 4; }));
  keepAlive.Stop();
  reconnect.Stop();
  EXPECT_EQ(KeepAliveLines(*dvr, ConnectionKind::Any), 0);
  EXPECT_EQ(gate->GetStatus(), 2) << "not taken to live";
  EXPECT_EQ(dvr->AcceptedConnections(), 1);
  gate->DisConnect(0);
}

// The DVR goes away and comes back on the same port: the next round's send
// fails and takes the site down, then the passes open the report
// connection and, once it is up, the live one.
TEST_F(UpkeepTest, DroppedDvrIsTakenDownAndBroughtBackToLive) {
  auto dvr = StartDvr();
  QV_cUserInfo* gate = OpenWithDvr(*dvr, "1");
  BusProbe bus;
  KeepAlive keepAlive(*data_, {.period = 300ms, .liveSilence = 10s});
  AutoReconnect reconnect(*data_, 100ms);
  keepAlive.Start();
  reconnect.Start();
  const auto statusesEndIn4 = [&] { return !bus.statuses.empty() && bus.statuses.back() == 4; };
  ASSERT_TRUE(PumpUntil(statusesEndIn4, 20s)) << "connected by the passes";
  EXPECT_EQ(bus.statuses, (std::vector<int>{1, 2, 4}));

  bus.Clear();
  const std::uint16_t port = dvr->Port();
  const int roundsBefore = keepAlive.Rounds();
  dvr->Stop();
  dvr->Start(port);
  ASSERT_TRUE(PumpUntil([&] { return gate->GetStatus() == 0; }, 20s));
  EXPECT_LE(keepAlive.Rounds() - roundsBefore, 2) << "noticed within two rounds";
  ASSERT_TRUE(PumpUntil(statusesEndIn4, 20s));
  EXPECT_EQ(bus.statuses, (std::vector<int>{2, 0, 1, 2, 4}));
  keepAlive.Stop();
  reconnect.Stop();
  gate->DisConnect(0);
}

// The comment list tells who ended the connections, in the operator's
// language: a DVR that went away is lost, not successfully disconnected;
// the operator's own Disconnect keeps its texts.
TEST_F(UpkeepTest, ADroppedDvrIsToldAsLostAndAnAskedDisconnectAsDone) {
  std::filesystem::copy_file(std::filesystem::path(KARV_PROGRAM_DIR) / "db/MultiLanguage.mdb",
                             Root() / "db/MultiLanguage.mdb");
  QV_cMultiLanguage language;
  ASSERT_EQ(QV_cMultiLanguage::SetLanguage(1031), 1);
  auto dvr = StartDvr();
  const std::uint16_t port = dvr->Port();
  QV_cUserInfo* gate = OpenWithDvr(*dvr);
  BusProbe bus;
  KeepAlive keepAlive(*data_, kFast);
  keepAlive.Start();
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked" : "dropped");
    ASSERT_TRUE(ConnectAndWait(gate, 0, 2));
    ASSERT_TRUE(ConnectAndWait(gate, 1, 4));
    ASSERT_TRUE(ConnectAndWait(gate, 2, 14));
    bus.Clear();
    if (asked) {
      gate->DisConnect(0);
    } else {
      dvr->Stop();
      ASSERT_TRUE(PumpUntil([&] { return gate->GetStatus() == 0; }));
      dvr->Start(port);
    }
    const std::vector<QString> told =
        asked ? std::vector<QString>{"Live-Bild beendet", "Suche beendet", "Verbindung getrennt"}
              : std::vector<QString>{"Verbindung verloren"};
    EXPECT_EQ(bus.texts, told);
  }
  keepAlive.Stop();
}

// Every way a connect attempt can end leaves the DVR free for the next pass:
// nothing marked as connecting or pending, the failure counted.
TEST_F(UpkeepTest, AFailedAttemptLeavesNothingMarkedAsRunning) {
  dvrsim::SimConfig refusing;
  refusing.userId = "admin";
  refusing.password = "1234";
  refusing.login.alwaysRefuse = true;
  dvrsim::DvrSimulator stubborn(refusing);
  stubborn.Start();
  for (const int port : {1, int(stubborn.Port())}) {
    SCOPED_TRACE(port);
    TearDown();
    SetUp();
    AddGroup("North");
    AddDvr({.group = "North", .name = "Gate", .key = "k-gate", .port = port, .automatic = "1"});
    QV_cUserInfo* gate = OpenFacade().GetInfo("k-gate");
    gate->Connect(0);
    ASSERT_TRUE(PumpUntil([&] { return gate->m_nConnectFail == 1; }));
    PumpUntil([&] { return gate->m_nPending < 0 && gate->m_bConnecting == 0; });
    EXPECT_EQ(gate->m_bConnecting, 0);
    EXPECT_EQ(gate->m_nPending, -1);
    EXPECT_EQ(gate->GetStatus(), 0);
  }
}

// A DVR that accepts and then says nothing, or stops halfway through its
// greeting: the log-in fails at its deadline as a failed connect, the next
// pass tries again, and once the DVR answers the passes bring it to live.
TEST_F(UpkeepTest, SilentLogInFailsAndTheNextPassTriesAgain) {
  for (const auto fault : {dvrsim::FaultMode::SilentGreeting, dvrsim::FaultMode::HalfGreeting}) {
    SCOPED_TRACE(int(fault));
    TearDown();
    SetUp();
    auto dvr = StartDvr();
    dvr->SetFault({.mode = fault});
    QV_cUserInfo* gate = OpenWithDvr(*dvr, "1");
    gate->SetReplyTimeout(300ms);  // for the log-ins meant to fail
    BusProbe bus;
    AutoReconnect reconnect(*data_, 100ms);
    reconnect.Start();
    ASSERT_TRUE(PumpUntil([&] { return gate->m_nConnectFail >= 1 && dvr->AcceptedConnections() >= 2; }, 20s))
        << "failed, then tried again";
    ASSERT_GE(bus.statuses.size(), 2u);
    EXPECT_EQ(std::vector<int>(bus.statuses.begin(), bus.statuses.begin() + 2), (std::vector<int>{1, 0}));
    // The failure is told on the bus by a call of its own, which a busy
    // machine may run after the next attempt has begun.
    EXPECT_TRUE(PumpUntil([&] { return std::find(bus.texts.begin(), bus.texts.end(), "Connection Error") != bus.texts.end(); }, 20s));

    // The healthy log-ins have the program's deadline: a slow one must not
    // become the third failure, after which the passes wait three minutes.
    gate->SetReplyTimeout(dvrdeadline::kReply);
    dvr->SetFault({});
    EXPECT_TRUE(PumpUntil([&] { return gate->GetStatus() == 4; }, 60s));
    reconnect.Stop();
    gate->DisConnect(0);
  }
}

// A DVR that accepts the log-in but never sends the camera information:
// each attempt ends at its deadline as a failed connect (a live connection
// made meanwhile does not clear the count), so after three the passes leave
// the DVR alone until the counts are cleared, instead of connecting it again
// every few seconds for ever.
TEST_F(UpkeepTest, CameraInformationThatNeverComesIsRetriedWithTheBackOff) {
  auto dvr = StartDvr();
  dvr->SetFault({.mode = dvrsim::FaultMode::Stall, .target = ConnectionKind::Report});
  QV_cUserInfo* gate = OpenWithDvr(*dvr, "1");
  gate->SetReplyTimeout(300ms);
  const auto attempts = [&] {
    const auto lines = dvr->ReceivedLines(ConnectionKind::Report);
    return int(std::count(lines.begin(), lines.end(), std::string("!input info camera\n")));
  };
  KeepAlive keepAlive(*data_, kFast);
  AutoReconnect reconnect(*data_, 100ms);
  keepAlive.Start();
  reconnect.Start();
  ASSERT_TRUE(PumpUntil([&] { return gate->m_nConnectFail >= ReconnectScheduler::kMaxFailures; }, 30s));
  ASSERT_TRUE(PumpUntil([&] { return gate->GetStatus() == 0; }, 20s));
  // Without the back-off a new attempt would come every half second or so.
  PumpUntil([] { return false; }, 3s);
  EXPECT_EQ(attempts(), ReconnectScheduler::kMaxFailures);
  EXPECT_EQ(gate->m_nConnectFail, ReconnectScheduler::kMaxFailures);
  EXPECT_EQ(gate->GetStatus(), 0);
  keepAlive.Stop();
  reconnect.Stop();
  gate->DisConnect(0);
}

// A DVR whose program hangs while its TCP stack still answers: the live
// connection goes quiet and the site is taken down, so a frozen picture is
// never shown as live. While frames flow nothing happens.
TEST_F(UpkeepTest, QuietLiveConnectionIsTakenDown) {
  auto dvr = StartDvr(4, /*live=*/true);
  QV_cUserInfo* gate = OpenWithDvr(*dvr);
  BusProbe bus;
  ASSERT_TRUE(ConnectAndWait(gate, 0, 2));
  ASSERT_TRUE(ConnectAndWait(gate, 1, 4));
  KeepAlive keepAlive(*data_, {.period = 100ms, .liveSilence = 1500ms});
  keepAlive.Start();
  PumpUntil([&] { return keepAlive.Rounds() >= 25; });
  EXPECT_EQ(gate->GetStatus(), 4) << "frames flow: alive";

  dvr->SetFault({.mode = dvrsim::FaultMode::Stall, .target = ConnectionKind::Live});
  ASSERT_TRUE(PumpUntil([&] { return gate->GetStatus() == 0; }));
  EXPECT_EQ(gate->m_bLiveClosed, 0) << "not the operator's close: the passes may bring it back";
  keepAlive.Stop();
}

// The operator stops a connection between the round's reading of the status
// and its send on that connection: the send fails, and the DVR stays
// connected with the connections it still holds.
TEST_F(UpkeepTest, AConnectionStoppedDuringItsSendLeavesTheDvrConnected) {
  auto dvr = StartDvr(4, /*live=*/true);
  QV_cUserInfo* gate = OpenWithDvr(*dvr);
  ASSERT_TRUE(ConnectAndWait(gate, 0, 2));
  ASSERT_TRUE(ConnectAndWait(gate, 1, 4));
  ASSERT_TRUE(ConnectAndWait(gate, 2, 14));
  std::atomic<int> stopDuringSend{-1};
  KeepAlive keepAlive(*data_, kFast, [&](QV_cUserInfo& site, int conn, const QString& line) {
    int asked = conn;
    if (stopDuringSend.compare_exchange_strong(asked, -1)) RunOnUiThread([&] { site.DisConnect(conn); });
    return site.SendData(conn, line);
  });
  keepAlive.Start();
  for (const auto& [conn, statusAfter] : {std::pair{2, 4}, std::pair{1, 2}}) {
    SCOPED_TRACE(conn);
    stopDuringSend = conn;
    ASSERT_TRUE(PumpUntil([&] { return stopDuringSend == -1; }));
    const int rounds = keepAlive.Rounds();
    PumpUntil([&] { return keepAlive.Rounds() >= rounds + 3; });
    ASSERT_EQ(gate->GetStatus(), statusAfter);
  }
  keepAlive.Stop();
  gate->DisConnect(0);
}

// Sends to one DVR hang (its socket takes nothing): it is never handed to
// a second worker while the first send runs, and the other DVRs keep getting
// their line every round.
TEST_F(UpkeepTest, StalledDvrDoesNotPileUpSends) {
  FakeRoster roster;
  for (int id = 0; id < 3; ++id) {
    auto site = std::shared_ptr<QV_cUserInfo>(new QV_cUserInfo(nullptr, id));
    site->m_nStatus = 2;
    roster.sites.push_back(site);
  }
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::atomic<int> stalledCalls{0}, otherCalls{0}, running{0}, mostRunning{0};
  const QV_cUserInfo* stalled = roster.sites[1].get();
  KeepAlive keepAlive(roster, kFast, [&](QV_cUserInfo& site, int, const QString&) {
    mostRunning = std::max(mostRunning.load(), ++running);
    if (&site == stalled) {
      ++stalledCalls;
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return release; });
    } else {
      ++otherCalls;
    }
    --running;
    return true;
  });
  keepAlive.Start();
  ASSERT_TRUE(PumpUntil([&] { return keepAlive.Rounds() >= 10; }));
  EXPECT_EQ(stalledCalls, 1);
  // A round hands its lines to the workers and goes on: on a busy machine
  // the last rounds' lines may still be on their way.
  EXPECT_TRUE(PumpUntil([&] { return otherCalls >= 2 * 10; })) << otherCalls << " lines to the other DVRs";
  EXPECT_LE(mostRunning, KeepAlive::kWorkers);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  keepAlive.Stop();
}

// A send holds a DVR that the operator deletes meanwhile: the site outlives
// the deletion until the send lets go, and is then freed on the
// user-interface thread. (ASan would report a use after free.)
TEST_F(UpkeepTest, DvrDeletedDuringASendIsFreedAfterIt) {
  AddGroup("North");
  AddDvr({.group = "North", .name = "Gate", .key = "k-gate"});
  QV_cUpdateData& data = OpenFacade();
  data.GetInfo("k-gate")->m_nStatus = 2;
  std::atomic<bool> sending{false}, release{false};
  KeepAlive keepAlive(data, kFast, [&](QV_cUserInfo& site, int, const QString&) {
    sending = true;
    while (!release) std::this_thread::sleep_for(1ms);
    return site.m_strName.size() > 0;  // reads the site after the deletion
  });
  std::thread::id freedOn;
  QV_cUserInfo::AddGoneListener(this, [&](QV_cUserInfo*) { freedOn = std::this_thread::get_id(); });
  keepAlive.Start();
  ASSERT_TRUE(PumpUntil([&] { return sending.load(); }));
  QPoint item(1, 0);
  QV_cUserDB::QVMessage(UM_TREE_COMMAND, 32818, AsLParam(&item));
  EXPECT_EQ(data.GetUserCount(), 0);
  EXPECT_EQ(freedOn, std::thread::id()) << "still held by the send";
  release = true;
  ASSERT_TRUE(PumpUntil([&] { return freedOn != std::thread::id(); }));
  EXPECT_EQ(freedOn, std::this_thread::get_id());
  keepAlive.Stop();
  QV_cUserInfo::RemoveGoneListener(this);
}

// A pass read the address book, then the first DVR was deleted before the
// pass could ask for it: it is not connected, and the next DVR is.
TEST_F(UpkeepTest, DvrDeletedDuringAPassIsNotConnected) {
  auto gone = StartDvr();
  auto kept = StartDvr();
  AddGroup("North");
  AddDvr({.group = "North", .name = "Anchor", .key = "k-a", .port = gone->Port(), .automatic = "1"});
  AddDvr({.group = "North", .name = "Buoy", .key = "k-b", .port = kept->Port(), .automatic = "1"});
  QV_cUpdateData& data = OpenFacade();
  struct DeletingRoster : SiteRoster {
    explicit DeletingRoster(QV_cUpdateData& d) : data(d) {}
    bool IsLoggedOn() const override { return true; }
    std::vector<std::shared_ptr<QV_cUserInfo>> Sites() const override { return data.Sites(); }
    std::vector<std::shared_ptr<QV_cUserInfo>> SitesInTreeOrder() const override {
      auto sites = data.SitesInTreeOrder();
      if (!deleted) {
        deleted = true;
        QPoint item(1, 0);
        QV_cUserDB::QVMessage(UM_TREE_COMMAND, 32818, AsLParam(&item));
      }
      return sites;
    }
    bool IsListed(const QV_cUserInfo* site) const override { return data.IsListed(site); }
    QV_cUpdateData& data;
    mutable bool deleted = false;
  } roster(data);
  AutoReconnect reconnect(roster, 50ms);
  reconnect.Start();
  ASSERT_TRUE(PumpUntil([&] { return data.GetInfo("k-b") && data.GetInfo("k-b")->GetStatus() >= 2; }));
  reconnect.Stop();
  EXPECT_EQ(gone->AcceptedConnections(), 0);
  EXPECT_EQ(data.GetUserCount(), 1);
  data.GetInfo("k-b")->DisConnect(0);
}

// The user-interface thread is busy (it runs no events) while a pass waits
// for it; stopping from that thread still returns at once.
TEST_F(UpkeepTest, StopReturnsWhileAPassWaitsForTheUserInterfaceThread) {
  auto dvr = StartDvr();
  OpenWithDvr(*dvr, "1");
  AutoReconnect reconnect(*data_, 20ms);
  KeepAlive keepAlive(*data_, kFast);
  reconnect.Start();
  keepAlive.Start();
  std::this_thread::sleep_for(300ms);  // the first pass is waiting by now
  {
    HangWatchdog guard("stopping during a pass", 5s);
    reconnect.Stop();
    keepAlive.Stop();
  }
  EXPECT_EQ(reconnect.Passes(), 0);
  QCoreApplication::processEvents();  // the cancelled call runs to nothing
  EXPECT_EQ(dvr->AcceptedConnections(), 0);
}

// Nobody logged on, as a monitoring screen is left: no keep-alive line goes
// out, yet a DVR that is killed (its receive threads see the close) or hangs
// (its live connection falls silent) is taken down within a round: status
// 0, told as lost. The passes bring it back only once somebody logs on.
TEST_F(UpkeepTest, DropsAreNoticedWhileNobodyIsLoggedOn) {
  for (const bool hung : {false, true}) {
    SCOPED_TRACE(hung ? "hung" : "killed");
    TearDown();
    SetUp();
    auto dvr = StartDvr(4, /*live=*/true);
    QV_cUserInfo* gate = OpenWithDvr(*dvr, "1");
    ASSERT_TRUE(ConnectAndWait(gate, 0, 2));
    ASSERT_TRUE(ConnectAndWait(gate, 1, 4));
    LogOnAs(3);
    BusProbe bus;
    KeepAlive keepAlive(*data_, {.period = 200ms, .liveSilence = 1500ms});
    AutoReconnect reconnect(*data_, 100ms);
    keepAlive.Start();
    reconnect.Start();
    PumpUntil([&] { return keepAlive.Rounds() >= 10; });
    EXPECT_EQ(gate->GetStatus(), 4) << "frames flow: alive";

    const std::uint16_t port = dvr->Port();
    if (hung) {
      dvr->SetFault({.mode = dvrsim::FaultMode::Stall, .target = ConnectionKind::Live});
    } else {
      dvr->Stop();
      dvr->Start(port);
    }
    const int roundsBefore = keepAlive.Rounds();
    ASSERT_TRUE(PumpUntil([&] { return gate->GetStatus() == 0; }, 20s));
    // Rounds, not seconds: a busy machine runs fewer of them in the same silence.
    EXPECT_LE(keepAlive.Rounds() - roundsBefore, hung ? 1500 / 200 + 2 : 2) << "noticed within a round of the loss";
    EXPECT_EQ(bus.texts, std::vector<QString>{"Connection lost"});
    EXPECT_EQ(bus.statuses.back(), 0);
    EXPECT_EQ(KeepAliveLines(*dvr, ConnectionKind::Any), 0) << "no line while logged off";
    const int accepted = dvr->AcceptedConnections();
    PumpUntil([&] { return reconnect.Passes() >= 5; });
    EXPECT_EQ(dvr->AcceptedConnections(), accepted) << "no reconnection while logged off";

    dvr->SetFault({});
    LogOnAs(0);
    EXPECT_TRUE(PumpUntil([&] { return gate->GetStatus() == 4; }, 30s)) << "brought back once logged on";
    keepAlive.Stop();
    reconnect.Stop();
    gate->DisConnect(0);
  }
}

}  // namespace
