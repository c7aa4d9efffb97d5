// Taking a site down against the DVR simulator: the order of the status
// steps and stop commands, and a site whose DVR misbehaves (every fault the
// simulator can show, on every connection) still closing cleanly.
#include <gtest/gtest.h>

#include "connection_fixture.h"
#include "dvr_simulator.h"
#include "qv_messages.h"

using namespace std::chrono_literals;
using dvrsim::ConnectionKind;

namespace {

// Report, live and search (with a query) up: status 14 when the DVR behaves.
// Each step waits until its attempt is over, whatever its outcome.
void OpenAllThree(QV_cUserInfo& site, std::initializer_list<int> kinds = {0, 1, 2}) {
  {
    std::lock_guard lock(site.m_cs);
    site.m_strCommand = "search -c -1 2024 3 5\n";
  }
  int status = 0;  // what the connections bring: the log-in 2, live 2 more, search 10 more
  for (int kind : kinds) {
    site.Connect(kind);
    status += kind == 0 ? 2 : kind == 1 ? 2 : 10;
    // The next connection may be asked for once this one's pending mark is
    // cleared; its status is counted a moment later, on the way to reading.
    PumpUntil([&] { return site.m_nPending == -1 && site.GetStatus() == status; }, 3s);
  }
}

TEST(ConnectionCloseTest, DisconnectAtFourteenStepsDownThroughTwelveAndTwo) {
  dvrsim::DvrSimulator dvr(FourChannelConfig());
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  QV_sSearchReply answer;
  bus.onMessage = [&](UINT msg, WPARAM, LPARAM lParam) {
    if (msg == UM_SEARCH_REPLY) answer = *FromParam<const QV_sSearchReply>(lParam);
  };
  OpenAllThree(*site);
  ASSERT_EQ(site->GetStatus(), 14);
  // A query answered while no playback runs goes to the search tab, naming its site.
  ASSERT_TRUE(PumpUntil([&] { return bus.Count(UM_SEARCH_REPLY) == 1; }));
  EXPECT_EQ(answer.site, site.get());
  EXPECT_EQ(answer.length, dvrproto::kDayReplyPayload);
  ASSERT_TRUE(PumpUntil([&] { return bus.Live(0) && bus.Live(0)->Count() > 0; }));

  bus.statuses.clear();
  bus.texts.clear();
  site->DisConnect(0);
  EXPECT_EQ(bus.statuses, (std::vector<int>{12, 2, 0}));
  EXPECT_EQ(bus.texts, (std::vector<QString>{"Successful stop live", "Successful stop search",
                                             "Successful disconnection"}));
  EXPECT_EQ(site->GetStatus(), 0);
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(site->m_pLiveWnd[ch], nullptr);
  EXPECT_TRUE(PumpUntilLine(dvr, ConnectionKind::Live, "view -T\n"));
  EXPECT_TRUE(PumpUntilLine(dvr, ConnectionKind::Search, "pback -T\n"));
  EXPECT_TRUE(PumpUntilLine(dvr, ConnectionKind::Report, "report -T\n"));
  EXPECT_TRUE(PumpUntil([&] { return dvr.OpenConnections() == 0; }));

  // Closing again, or a connection that is not open, does nothing.
  bus.statuses.clear();
  site->DisConnect(1);
  site->DisConnect(2);
  site->DisConnect(0);
  EXPECT_TRUE(bus.statuses.empty());
}

TEST(ConnectionCloseTest, EveryFaultLeavesASiteThatClosesCleanly) {
  const dvrsim::FaultMode modes[] = {dvrsim::FaultMode::CloseMidFrame, dvrsim::FaultMode::Stall,
                                     dvrsim::FaultMode::OversizeLength, dvrsim::FaultMode::Garbage,
                                     dvrsim::FaultMode::ResetConnections};
  const ConnectionKind targets[] = {ConnectionKind::Report, ConnectionKind::Live, ConnectionKind::Search};
  for (const auto mode : modes) {
    for (const auto target : targets) {
      SCOPED_TRACE(std::to_string(int(mode)) + " on " + std::string(dvrsim::KindName(target)));
      dvrsim::DvrSimulator dvr(FourChannelConfig());
      dvr.SetFault({mode, target, 1});
      dvr.Start();
      BusRecorder bus;
      auto site = MakeSite(dvr.Port());
      OpenAllThree(*site);
      // A playback on the search connection, so its faults hit blocks too.
      site->m_stPlayTime = {2024, 3, 5, 0, 0, 0, 0};
      site->m_nStartHour = 10;
      site->m_nStartMinute = 0;
      site->StartPlayBack();
      PumpFor(200ms);

      // The fault hit a logged-in connection (its start command came after
      // the log-in); a reset one never gets that far.
      if (mode != dvrsim::FaultMode::ResetConnections) {
        EXPECT_GE(dvr.ReceivedLines(target).size(), 2u);
      }
      {
        const HangWatchdog watchdog("DisConnect(0) after a fault");
        site->DisConnect(0);
      }
      EXPECT_EQ(site->GetStatus(), 0);
      EXPECT_TRUE(PumpUntil([&] { return dvr.OpenConnections() == 0; }, 3s));
    }
  }
}

// A handler of the site's own broadcasts that closes the site: the worker
// that waits for the handler cannot be joined inside it.
TEST(ConnectionCloseTest, AHandlerThatClosesTheSiteDoesNotHang) {
  struct Case {
    const char* name;
    int conn;
    bool onPlaybackFailed;  // else on the search connection's status broadcast
    int status;             // after the close
  };
  const Case cases[] = {
      {"status, search", 2, false, 4}, {"status, all", 0, false, 0},
      {"playback failed, search", 2, true, 4}, {"playback failed, all", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = FourChannelConfig();
    dvrsim::DvrSimulator dvr(config);
    dvr.Start();
    BusRecorder bus;
    auto site = MakeSite(dvr.Port());
    OpenAllThree(*site, {0, 1});
    ASSERT_EQ(site->GetStatus(), 4);
    std::atomic<bool> closed{false};
    auto closeSite = [&] {
      if (closed.exchange(true)) return;
      const HangWatchdog watchdog("a handler's DisConnect");
      site->DisConnect(c.conn);
    };
    class ClosingMainWindow : public MainWindowProbe {
     public:
      std::function<void()> onFailed;
      LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override {
        if (msg == UM_PLAYBACK_FAILED && onFailed) onFailed();
        return 0;
      }
    } mainWindow;
    if (c.onPlaybackFailed) {
      mainWindow.onFailed = closeSite;
      dvr.SetListening(false);  // the search connection fails with a playback waiting
      site->m_nStartHour = 10;
      site->m_nStartMinute = 0;
      site->StartPlayBack();
    } else {
      bus.onMessage = [&](UINT msg, WPARAM, LPARAM lParam) {
        if (msg == UM_DVR_STATUS && lParam == 14) closeSite();
      };
    }
    site->Connect(2);
    ASSERT_TRUE(PumpUntil([&] { return closed.load(); }, 10s));
    PumpFor(100ms);  // a close left for after the handler runs now
    EXPECT_EQ(site->GetStatus(), c.status);
    site->DisConnect(0);
  }
}

// Live stopped and asked for again at once (Stop, then Play): the stopped
// connection's worker may still be ending, and the new one starts after it.
TEST(ConnectionCloseTest, LiveAskedForAgainRightAfterItsStopStarts) {
  dvrsim::DvrSimulator dvr(FourChannelConfig());
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  OpenAllThree(*site, {0, 1});
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_TRUE(PumpUntil([&] { return bus.Live(0) && bus.Live(0)->Count() > 0; }));
    site->DisConnect(1);
    site->Connect(1);
    ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 4 && site->m_nPending == -1; }, 5s))
        << "status " << site->GetStatus() << ", pending " << site->m_nPending;
  }
  site->DisConnect(0);
}

// A connection the DVR ended still counts until it is closed: opening it
// again first closes it, so its share is not counted twice.
TEST(ConnectionCloseTest, ReopeningAConnectionTheDvrEndedCountsItOnce) {
  dvrsim::DvrSimulator dvr(FourChannelConfig());
  dvr.SetFault({dvrsim::FaultMode::CloseMidFrame, ConnectionKind::Search, 1});
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  OpenAllThree(*site);
  ASSERT_EQ(site->GetStatus(), 14);
  ASSERT_TRUE(PumpUntil([&] { return bus.Count(UM_SEARCH_REPLY) >= 1; }));
  // The query's answer is the one item; the DVR then ends the connection.
  {
    std::lock_guard lock(site->m_cs);
    site->m_strCommand = "search -c -1 2024 3 5\n";
  }
  site->SendData(2);
  ASSERT_TRUE(PumpUntil([&] { return dvr.OpenConnections() == 2; }));
  PumpFor(100ms);
  EXPECT_EQ(site->GetStatus(), 14);  // still counted until closed

  dvr.SetFault({dvrsim::FaultMode::None, ConnectionKind::Search, 0});
  site->Connect(2);
  ASSERT_TRUE(PumpUntil([&] { return site->m_nPending == -1 && dvr.OpenConnections() == 3; }));
  PumpFor(100ms);
  EXPECT_EQ(site->GetStatus(), 14);
  site->DisConnect(0);
}

// A DVR that stops reading: a send to it blocks for its whole time-out, and
// closing the site must not wait for that send.
TEST(ConnectionCloseTest, ClosingDoesNotWaitForASendToAStalledDvr) {
  std::atomic<bool> release{false};
  RawDvr dvr([&](RawDvr::Peer&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2; }));
  std::atomic<bool> sending{false};
  std::thread sender([&] {
    sending = true;
    site->SendData(0, QString(8 << 20, QChar('k')));  // far more than the socket buffers hold
  });
  while (!sending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  PumpFor(300ms);  // the send is blocked by now
  {
    const HangWatchdog watchdog("DisConnect(0) behind a stalled send", std::chrono::seconds(3));
    site->DisConnect(0);
  }
  EXPECT_EQ(site->GetStatus(), 0);
  sender.join();
  release = true;
}

}  // namespace
