// The reconnection rules on a fake clock: which DVR a pass asks for, one per
// pass in tree order, and when the failure counts are cleared.
#include <gtest/gtest.h>

#include "reconnect_scheduler.h"

namespace {

using Clock = ReconnectScheduler::Clock;
using std::chrono::seconds;

// An idle DVR that is to be connected automatically.
QV_sSiteState Auto(int id, int status = 0) { return {.id = id, .status = status, .automatic = true}; }

TEST(ReconnectSchedulerTest, EligibilityTable) {
  struct Case {
    const char* what;
    QV_sSiteState site;
    int kind;  // -1: not asked for
  } cases[] = {
      {"nothing up", Auto(0, 0), 0},
      {"report only: live next", Auto(0, 2), 1},
      {"host not resolved: tried from the start", Auto(0, -1), 0},
      {"logging in", Auto(0, 1), -1},
      {"live up", Auto(0, 4), -1},
      {"report and search", Auto(0, 12), -1},
      {"everything up", Auto(0, 14), -1},
      {"automatic off", {.id = 0, .status = 0, .automatic = false}, -1},
      {"closed by the operator", {.id = 0, .status = 2, .liveClosed = true, .automatic = true}, -1},
      {"connect running", {.id = 0, .status = 0, .connecting = true, .automatic = true}, -1},
      {"lookup or log-in pending", {.id = 0, .status = 2, .pending = true, .automatic = true}, -1},
      {"two failures", {.id = 0, .status = 0, .automatic = true, .connectFail = 2}, 0},
      {"three failures", {.id = 0, .status = 0, .automatic = true, .connectFail = 3}, -1},
  };
  for (const Case& c : cases) {
    ReconnectScheduler scheduler;
    const QV_sReconnectPlan plan = scheduler.Plan(Clock::time_point{}, true, {c.site});
    EXPECT_EQ(plan.site, c.kind < 0 ? -1 : 0) << c.what;
    if (c.kind >= 0) {
      EXPECT_EQ(plan.kind, c.kind) << c.what;
    }
  }
}

TEST(ReconnectSchedulerTest, OneRequestPerPassInTreeOrderAndNoneWhileLoggedOff) {
  ReconnectScheduler scheduler;
  std::vector<QV_sSiteState> sites = {Auto(5, 4), Auto(9, 0), Auto(2, 2)};
  auto now = Clock::time_point{};
  EXPECT_EQ(scheduler.Plan(now, false, sites).site, -1);

  const auto first = scheduler.Plan(now, true, sites);
  EXPECT_EQ(first.site, 1);
  EXPECT_EQ(first.kind, 0);
  sites[1].status = 1;  // its report connection is logging in

  now += seconds(2);
  const auto second = scheduler.Plan(now, true, sites);
  EXPECT_EQ(second.site, 2);
  EXPECT_EQ(second.kind, 1);
}

// A DVR whose connects fail at once (each pass's request is counted before
// the next pass): three tries, then left alone until the counts are
// cleared 180 s after the last counted failure, then tried again. A DVR
// behind it is reached meanwhile.
TEST(ReconnectSchedulerTest, FastFailuresAreRetriedAfterTheClearingAndDoNotBlockLaterDvrs) {
  for (const int failedStatus : {0, -1}) {
    ReconnectScheduler scheduler;
    std::vector<QV_sSiteState> sites = {Auto(0), Auto(1, 4)};
    auto now = Clock::time_point{};
    std::vector<int> triedAt;  // seconds of the requests for DVR 0
    Clock::time_point lastFailure{};
    for (int pass = 0; pass < 120; ++pass, now += seconds(2)) {
      const auto plan = scheduler.Plan(now, true, sites);
      if (plan.clearCounts) {
        for (auto& s : sites) s.connectFail = 0;
      }
      if (plan.site == 0) {
        triedAt.push_back(int(std::chrono::duration_cast<seconds>(now.time_since_epoch()).count()));
        ++sites[0].connectFail;  // refused at once
        sites[0].status = failedStatus;
        lastFailure = now;
      }
      if (pass == 1) sites[1].status = 0;  // the second DVR drops while the first is being tried
      if (plan.site == 1) {
        EXPECT_EQ(pass, 3) << "reached once the first has had its three tries";
        sites[1].status = 4;  // came back at once
      }
    }
    ASSERT_GE(triedAt.size(), 4u) << failedStatus;
    EXPECT_EQ(std::vector<int>(triedAt.begin(), triedAt.begin() + 3), (std::vector<int>{0, 2, 4})) << failedStatus;
    // Cleared 180 s after the last request and the count reaching three
    // (seen by the next pass, which also asked for the second DVR).
    EXPECT_EQ(triedAt[3], 6 + 180) << failedStatus;
  }
}

// Failures that the passes did not cause (an operator's connects) are
// cleared as well, 180 s after the count reached three.
TEST(ReconnectSchedulerTest, CountsReachingThreeStartTheClearing) {
  ReconnectScheduler scheduler;
  std::vector<QV_sSiteState> sites = {{.id = 3, .status = 0, .automatic = true, .connectFail = 3}};
  auto now = Clock::time_point{} + seconds(100);
  EXPECT_EQ(scheduler.Plan(now, true, sites).site, -1);
  ASSERT_TRUE(scheduler.ClearAt());
  EXPECT_EQ(*scheduler.ClearAt(), now + seconds(180));
  // Seen again at the next pass: the clearing is not pushed back.
  EXPECT_FALSE(scheduler.Plan(now + seconds(2), true, sites).clearCounts);
  EXPECT_EQ(*scheduler.ClearAt(), now + seconds(180));
  const auto plan = scheduler.Plan(now + seconds(180), true, sites);
  EXPECT_TRUE(plan.clearCounts);
  EXPECT_EQ(plan.site, 0);
}

// A connect a pass meets under way pushes the clearing back (the counts
// of a DVR still being tried stay), logged off nothing is cleared.
TEST(ReconnectSchedulerTest, ConnectsUnderWayPushTheClearingBack) {
  ReconnectScheduler scheduler;
  std::vector<QV_sSiteState> sites = {{.id = 0, .status = 0, .connecting = true, .automatic = true},
                                      {.id = 1, .status = 0, .automatic = true, .connectFail = 3}};
  auto now = Clock::time_point{};
  for (int pass = 0; pass < 100; ++pass, now += seconds(2)) EXPECT_FALSE(scheduler.Plan(now, true, sites).clearCounts);
  sites[0].connecting = false;
  sites[0].status = 4;
  const auto due = *scheduler.ClearAt();
  EXPECT_FALSE(scheduler.Plan(due, false, sites).clearCounts);
  EXPECT_TRUE(scheduler.Plan(due, true, sites).clearCounts);
}

}  // namespace
