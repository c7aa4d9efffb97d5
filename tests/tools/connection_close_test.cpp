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

dvrsim::SimConfig Config() {
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  config.reportPeriod = 20ms;
  const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
  for (int ch = 0; ch < 4; ++ch) config.channel.push_back({.stream = stream, .rateCode = 0, .playbackSeconds = 60});
  return config;
}

// Report, live and search (with a query) up: status 14 when the DVR behaves.
// Each step waits until its attempt is over, whatever its outcome.
void OpenAllThree(QV_cUserInfo& site) {
  {
    std::lock_guard lock(site.m_cs);
    site.m_strCommand = "search -c -1 2024 3 5\n";
  }
  for (int kind : {0, 1, 2}) {
    site.Connect(kind);
    PumpUntil([&] { return site.m_nPending == -1; }, 3s);
  }
}

TEST(ConnectionCloseTest, DisconnectAtFourteenStepsDownThroughTwelveAndTwo) {
  dvrsim::DvrSimulator dvr(Config());
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  OpenAllThree(*site);
  ASSERT_EQ(site->GetStatus(), 14);
  // A query answered while no playback runs goes to the search tab.
  ASSERT_TRUE(PumpUntil([&] { return bus.Count(UM_SEARCH_REPLY) == 1; }));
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
      dvrsim::DvrSimulator dvr(Config());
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

      const auto before = std::chrono::steady_clock::now();
      site->DisConnect(0);
      EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
      EXPECT_EQ(site->GetStatus(), 0);
      EXPECT_TRUE(PumpUntil([&] { return dvr.OpenConnections() == 0; }, 3s));
    }
  }
}

}  // namespace
