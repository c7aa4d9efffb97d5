// Opening a site's connections against the DVR simulator: the log-in
// exchange, what the report connection asks for, and the ways a connect or a
// log-in fails (each counted, each leaving the site free to try again).
#include <gtest/gtest.h>

#include <thread>

#include "connection_fixture.h"
#include "dvr_simulator.h"
#include "hanging_resolver.h"
#include "qv_messages.h"

using namespace std::chrono_literals;
using dvrsim::ConnectionKind;

namespace {

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : lines)
    if (line.starts_with(prefix)) found.push_back(line);
  return found;
}

TEST(ConnectionLoginTest, ReportLogsInOnceAfterARefusalAndAsksForCamerasThenReports) {
  dvrsim::DvrSimulator dvr(LoginConfig());  // the greeting asks for the log-in once
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());

  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2 && bus.Count(UM_PTZ_TARGET) == 1; }));
  EXPECT_EQ(bus.statuses, (std::vector<int>{1, 2}));
  EXPECT_EQ(site->m_nPending, -1);
  EXPECT_EQ(site->m_nConnectFail, 0);

  ASSERT_TRUE(PumpUntilLine(dvr, ConnectionKind::Report, "report -X -S\n"));
  const auto lines = dvr.ReceivedLines(ConnectionKind::Report);
  EXPECT_EQ(LinesStartingWith(lines, "login").size(), 1u);
  EXPECT_EQ(lines, (std::vector<std::string>{"login admin 1234 \n", "!input info camera\n", "report -X -S\n"}));
  ASSERT_GE(bus.texts.size(), 2u);
  EXPECT_EQ(bus.texts[0], "Trying to connect...");
  EXPECT_EQ(bus.texts[1], "Successful connection");

  // A second request on a site whose report is up opens the live connection.
  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 4; }));
  EXPECT_TRUE(PumpUntilLine(dvr, ConnectionKind::Live, "view -X -S -A -m 15\n"));
  site->DisConnect(0);
}

TEST(ConnectionLoginTest, FiveRefusalsCloseTheSocketUndoTheStatusAndCountTheFailure) {
  auto config = LoginConfig();
  config.login.alwaysRefuse = true;
  dvrsim::DvrSimulator dvr(config);
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());

  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->m_nConnectFail == 1 && dvr.OpenConnections() == 0; }));
  PumpUntil([&] { return !bus.texts.empty() && bus.texts.back() == "Connection Error"; });
  EXPECT_EQ(bus.statuses, (std::vector<int>{1, 0}));
  EXPECT_EQ(site->GetStatus(), 0);
  EXPECT_EQ(site->m_nPending, -1);
  EXPECT_EQ(site->m_bConnecting, 0);
  EXPECT_EQ(LinesStartingWith(dvr.ReceivedLines(), "login").size(), 5u);
  EXPECT_EQ(bus.texts.back(), "Connection Error");

  // Not stuck: the next request is taken (and refused again).
  site->Connect(0);
  EXPECT_TRUE(PumpUntil([&] { return site->m_nConnectFail == 2; }));
  site->DisConnect(0);
}

// A DVR that accepts and then says nothing, or stops halfway through its
// greeting (a hung DVR, another service on the port), fails the log-in of a
// report or search connection once its step deadline passes: a failed
// connect like any other, and the next request is taken. The deadline is
// shortened here; well before the ten seconds of the program shows it holds.
TEST(ConnectionLoginTest, ADvrSilentDuringTheLogInFailsTheAttemptAtTheDeadline) {
  struct Case {
    dvrsim::FaultMode fault;
    int kind;
  };
  const Case cases[] = {{dvrsim::FaultMode::SilentGreeting, 0},
                        {dvrsim::FaultMode::HalfGreeting, 0},
                        {dvrsim::FaultMode::SilentGreeting, 2},
                        {dvrsim::FaultMode::HalfGreeting, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fault " << int(c.fault) << ", connection " << c.kind);
    dvrsim::DvrSimulator dvr(LoginConfig());
    dvr.Start();
    BusRecorder bus;
    MainWindowProbe mainWnd;
    auto site = MakeSite(dvr.Port());
    const int upBefore = c.kind == 0 ? 0 : 2;
    if (c.kind == 2) {
      site->Connect(0);
      // Its broadcasts handled: the camera information comes after the status.
      ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2 && bus.Count(UM_PTZ_TARGET) == 1; }));
      // A playback waits for the search connection.
      site->m_nStartHour = 10;
      site->m_nStartMinute = 0;
      site->m_stPlayTime = {2024, 3, 5, 0, 0, 0, 0};
      site->StartPlayBack();
    }
    dvr.SetFault({.mode = c.fault});
    bus.statuses.clear();
    bus.texts.clear();

    site->SetReplyTimeout(300ms);  // only for the log-in meant to fail
    site->Connect(c.kind);
    ASSERT_TRUE(PumpUntil([&] { return site->m_nConnectFail == 1; }, 8s));
    PumpUntil([&] { return !bus.texts.empty() && bus.texts.back() == "Connection Error"; });
    EXPECT_EQ(bus.texts.back(), "Connection Error");
    // A failed log-in is told as such: the playback it ends is no stop to report.
    EXPECT_EQ(std::count(bus.texts.begin(), bus.texts.end(), "Successful stop search"), 0);
    const std::vector<int> statuses = c.kind == 0 ? std::vector<int>{1, 0} : std::vector<int>{};
    EXPECT_EQ(bus.statuses, statuses);
    EXPECT_EQ(site->GetStatus(), upBefore);
    EXPECT_EQ(site->m_nPending, -1);
    EXPECT_EQ(site->m_bConnecting, 0);
    EXPECT_TRUE(PumpUntil([&] { return dvr.OpenConnections() == (c.kind == 0 ? 0 : 1); })) << "the socket is closed";
    if (c.kind == 2) {
      EXPECT_TRUE(PumpUntil([&] { return !mainWnd.messages.empty(); }));
      EXPECT_EQ(mainWnd.messages, (std::vector<UINT>{UM_PLAYBACK_FAILED}));
      EXPECT_EQ(site->m_bPendingPlay, 0);
    }

    // The DVR answers again: the next request connects, with the program's deadline.
    dvr.SetFault({});
    site->SetReplyTimeout(dvrdeadline::kReply);
    site->Connect(c.kind);
    EXPECT_TRUE(PumpUntil([&] { return site->GetStatus() == (c.kind == 0 ? 2 : 12); }));
    site->DisConnect(0);
  }
}

// The camera information asked for at the log-in never comes: the report
// connection ends at the deadline, like one the DVR ended (the keep-alive
// then takes the site down), and the log-in counts as a failed connect, so
// the reconnection's back-off applies.
TEST(ConnectionLoginTest, CameraInformationThatNeverComesEndsTheReportConnection) {
  dvrsim::DvrSimulator dvr(LoginConfig());
  dvr.Start();
  dvr.SetFault({.mode = dvrsim::FaultMode::Stall, .target = ConnectionKind::Report});
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  // The same deadline holds for the log-in, which must not run out of it.
  site->SetReplyTimeout(2s);
  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2; }));
  EXPECT_TRUE(PumpUntil([&] { return dvr.OpenConnections() == 0; }, 8s));
  EXPECT_EQ(bus.Count(UM_PTZ_TARGET), 0);
  EXPECT_EQ(site->SendData(0, "-------\n"), 0) << "the keep-alive's next line fails";
  EXPECT_EQ(site->m_nConnectFail, 1);
  site->DisConnect(0);
}

// A DVR entered by host name while the name server does not answer: closing
// the site (as Disconnect, Delete DVR, Modify and the program's end do)
// returns at once instead of waiting for the lookup, and tells nothing of a
// name that did not resolve. Once the name server answers, the next connect
// goes through.
TEST(ConnectionLoginTest, ClosingDuringANameLookupThatHangsReturnsAtOnce) {
  dvrsim::DvrSimulator dvr(LoginConfig());
  dvr.Start();
  HangingResolver resolver;
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  site->m_strAddress = "dvr.example";
  // The close's time against a control measured beside it, a thread started
  // and joined: a slow close on a machine that is not slow is the program's
  // fault; on a slow machine the measure is taken again.
  bool quick = false;
  for (int attempt = 1; attempt <= 3 && !quick; ++attempt) {
    site->Connect(0);
    ASSERT_TRUE(resolver.WaitForLookups(attempt));
    auto start = sitesocket::Clock::now();
    site->DisConnect(0);
    const auto closeTook = sitesocket::Clock::now() - start;
    start = sitesocket::Clock::now();
    std::thread([] {}).join();
    const auto control = sitesocket::Clock::now() - start;
    quick = closeTook < 100ms;
    if (!quick) {
      ASSERT_GT(control, 20ms) << "closing took " << std::chrono::duration<double>(closeTook).count() << " s";
    }
  }
  EXPECT_TRUE(quick) << "closing never returned within 100 ms";
  EXPECT_EQ(site->GetStatus(), 0);
  EXPECT_EQ(std::count(bus.statuses.begin(), bus.statuses.end(), -1), 0) << "no name failed: the lookup was left";
  EXPECT_EQ(site->m_nConnectFail, 0);

  resolver.Answer(htonl(INADDR_LOOPBACK));
  site->Connect(0);
  EXPECT_TRUE(PumpUntil([&] { return site->GetStatus() == 2; }));
  site->DisConnect(0);
}

TEST(ConnectionLoginTest, ConnectFailuresAreCountedAndReported) {
  struct Case {
    const char* name;
    const char* address;
    bool portOpen;
    std::vector<int> statuses;
    int busyBegins;  // busy shown only once the host is looked up
  };
  const Case cases[] = {
      {"closed port", "127.0.0.1", false, {}, 1},
      {"unresolvable host", "no-such-host.invalid", true, {-1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dvrsim::DvrSimulator dvr(LoginConfig());
    dvr.Start();
    if (!c.portOpen) {
      ASSERT_TRUE(dvr.SetListening(false));
    }
    BusRecorder bus;
    auto site = MakeSite(dvr.Port());
    site->m_strAddress = c.address;

    site->Connect(0);
    ASSERT_TRUE(PumpUntil([&] { return site->m_nConnectFail == 1; }));
    // Busy ends only where it began: after the lookup, not for a host that did not resolve.
    EXPECT_EQ(bus.Count(UM_BUSY_BEGIN), c.busyBegins);
    EXPECT_EQ(bus.Count(UM_BUSY_END), bus.Count(UM_BUSY_BEGIN));
    EXPECT_EQ(bus.statuses, c.statuses);
    EXPECT_EQ(site->m_nPending, -1);
    EXPECT_EQ(site->m_bConnecting, 0);
    EXPECT_EQ(dvr.AcceptedConnections(), 0);
    site->DisConnect(0);
    EXPECT_EQ(site->GetStatus(), 0);
  }
}

TEST(ConnectionLoginTest, SecondRequestWhilePendingIsRefused) {
  dvrsim::DvrSimulator dvr(LoginConfig());
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  site->m_nPending = 0;  // a report connect under way
  site->Connect(1);
  ASSERT_EQ(bus.texts.size(), 1u);
  EXPECT_EQ(bus.texts[0], "Refuse command [0x02]");
  PumpFor(50ms);
  EXPECT_EQ(dvr.AcceptedConnections(), 0);
}

TEST(ConnectionLoginTest, BusySearchConnectionFailsAWaitingPlayback) {
  auto config = LoginConfig();
  config.login.busy = true;  // report takes 2 as accepted, search as "used elsewhere"
  dvrsim::DvrSimulator dvr(config);
  dvr.Start();
  BusRecorder bus;
  MainWindowProbe mainWnd;
  QString notice;
  QV_cUserDB::SetNoticeHook([&](const QString& text) { notice = text; });
  auto site = MakeSite(dvr.Port());

  // Waits for the report's log-in to be whole: its end resets the failure
  // count, and must not wipe the search's failure counted below.
  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2 && bus.Count(UM_PTZ_TARGET) == 1; }));
  site->m_nStartHour = 10;
  site->m_nStartMinute = 0;
  site->m_stPlayTime = {2024, 3, 5, 0, 0, 0, 0};
  site->StartPlayBack();  // no search connection yet: waits for its log-in
  EXPECT_EQ(site->m_bPendingPlay, 1);
  EXPECT_EQ(site->m_bPlayBack, 0);
  site->Connect(2);

  ASSERT_TRUE(PumpUntil([&] { return site->m_nConnectFail == 1 && !mainWnd.messages.empty(); }));
  EXPECT_EQ(mainWnd.messages, (std::vector<UINT>{UM_PLAYBACK_FAILED}));
  EXPECT_EQ(bus.Count(UM_PLAYBACK_STOPPED), 1);
  EXPECT_EQ(site->m_bPendingPlay, 0);
  EXPECT_EQ(site->GetStatus(), 2);  // the report connection is untouched
  EXPECT_TRUE(PumpUntil([&] { return notice.contains("another user"); }));
  EXPECT_TRUE(PumpUntil([&] { return dvr.OpenConnections() == 1; }));
  EXPECT_TRUE(LinesStartingWith(dvr.ReceivedLines(), "pback").empty());
  QV_cUserDB::SetNoticeHook(nullptr);
  site->DisConnect(0);
}

}  // namespace
