/*
 * Plan judges one pass over copies of the sites' states. Between passes it keeps only the next
 * clearing time and which tracked sites had reached the failure limit.
 */
#include "reconnect_scheduler.h"

bool ReconnectScheduler::IsEligible(const QV_sSiteState& site) {
  const bool idle = site.status == 0 || site.status == 2 || site.status == -1;
  return idle && site.automatic && !site.liveClosed && !site.connecting && !site.pending &&
         site.connectFail < kMaxFailures;
}

QV_sReconnectPlan ReconnectScheduler::Plan(Clock::time_point now, bool loggedOn,
                                           const std::vector<QV_sSiteState>& sites) {
  QV_sReconnectPlan plan;
  if (!loggedOn) return plan;
  // Clearing comes before judging, so sites held back by the failure limit can be picked in this
  // same pass.
  if (clearAt_ && now >= *clearAt_) {
    plan.clearCounts = true;
    clearAt_.reset();
    exhausted_.reset();
  }
  const auto restartClear = [&] { clearAt_ = now + kClearAfter; };
  for (std::size_t i = 0; i < sites.size(); ++i) {
    QV_sSiteState site = sites[i];
    if (plan.clearCounts) site.connectFail = 0;
    if (site.connecting) restartClear();
    // Ids outside 0..127 are not tracked. The clearing is restarted only when a count newly
    // reaches the limit: a count going from 2 to 3 restarts it, while a count staying at 3 on the
    // next pass does not.
    if (site.id >= 0 && std::size_t(site.id) < exhausted_.size()) {
      const bool exhausted = site.connectFail >= kMaxFailures;
      if (exhausted && !exhausted_.test(std::size_t(site.id))) restartClear();
      exhausted_.set(std::size_t(site.id), exhausted);
    }
    // Only the first eligible site is taken, but later sites are still scanned for connects under
    // way and exhausted counts. For example, status 2 gives kind 1, the live connection.
    if (plan.site < 0 && IsEligible(site)) {
      plan.site = int(i);
      plan.kind = site.status == 2 ? 1 : 0;
      restartClear();
    }
  }
  return plan;
}
