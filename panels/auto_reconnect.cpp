/*
 * Runs the address book's reconnection loop. Start launches a worker that sleeps one period at a
 * time on wake_. Each wake-up runs a pass: it reads the site states on the user-interface thread,
 * lets the scheduler plan, and connects the chosen site back on that thread. Stop sets stop_ under
 * the mutex and cancels the token, so neither the sleep nor a waiting UI call can hold up the
 * join.
 */
#include "auto_reconnect.h"

#include "QV_cUserInfo.h"
#include "site_roster.h"
#include "site_text.h"
#include "ui_thread.h"

namespace {

// Copies what the scheduler judges into a plain value, so planning runs on the worker without
// touching the site; pending is true for any m_nPending of 0 or more.
QV_sSiteState StateOf(const QV_cUserInfo& site) {
  return {.id = site.GetID(),
          .status = site.GetStatus(),
          .connecting = site.m_bConnecting != 0,
          .pending = site.m_nPending >= 0,
          .liveClosed = site.m_bLiveClosed != 0,
          .automatic = sitetext::ToInt(site.m_strDataPort) != 0,
          .connectFail = site.m_nConnectFail};
}

}  // namespace

AutoReconnect::AutoReconnect(const SiteRoster& roster, std::chrono::milliseconds period)
    : roster_(roster), period_(period) {}

AutoReconnect::~AutoReconnect() { Stop(); }

void AutoReconnect::Start() {
  // A second Start while the worker still runs does nothing.
  if (worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  // Rearms the token a previous Stop cancelled before the new worker uses it.
  stopToken_.Reset();
  worker_ = std::thread([this] { ReconnectThread(); });
}

void AutoReconnect::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopToken_.Cancel();
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AutoReconnect::ReconnectThread() {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now() + period_;
  std::unique_lock lock(mutex_);
  // Returns true only once stop_ is set; a plain timeout runs one pass.
  while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
    // The pass runs unlocked, so Stop can set stop_ without waiting for the pass to finish.
    lock.unlock();
    ReconnectPass();
    lock.lock();
    // Skips ticks the pass overran: with a 2000 ms period, next at 2000 and the pass ending at
    // 6500, next steps 4000, 6000, 8000.
    const auto now = Clock::now();
    while (next <= now) next += period_;
  }
}

void AutoReconnect::ReconnectPass() {
  bool loggedOn = false;
  std::vector<std::shared_ptr<QV_cUserInfo>> sites;
  std::vector<QV_sSiteState> states;
  const bool read = RunOnUiThread(
      [&] {
        loggedOn = roster_.IsLoggedOn();
        if (!loggedOn) return;
        sites = roster_.SitesInTreeOrder();
        states.reserve(sites.size());
        for (const auto& site : sites) states.push_back(StateOf(*site));
      },
      &stopToken_);
  // When RunOnUiThread reports false, the pass ends here and passes_ is not counted.
  if (!read) return;
  const QV_sReconnectPlan plan = scheduler_.Plan(ReconnectScheduler::Clock::now(), loggedOn, states);
  if (plan.clearCounts) {
    for (const auto& site : sites) site->m_nConnectFail = 0;
  }
  if (plan.site >= 0) {
    // plan.site indexes sites, which is in the same order as states.
    QV_cUserInfo* site = sites[std::size_t(plan.site)].get();
    RunOnUiThread(
        [&] {
          // The operator may have acted since the states were read.
          if (roster_.IsListed(site) && ReconnectScheduler::IsEligible(StateOf(*site))) site->Connect(plan.kind);
        },
        &stopToken_);
  }
  ++passes_;
}
