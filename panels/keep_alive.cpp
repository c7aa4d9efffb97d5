#include "keep_alive.h"

#include <algorithm>

#include "QV_cUserInfo.h"
#include "site_roster.h"
#include "ui_thread.h"

const QString KeepAlive::kLine = QStringLiteral("-------\n");

namespace {

bool SendOnSite(QV_cUserInfo& site, int conn, const QString& line) { return site.SendData(conn, line); }

}  // namespace

KeepAlive::KeepAlive(const SiteRoster& roster, Timing timing, Sender sender)
    : roster_(roster), timing_(timing), sender_(sender ? std::move(sender) : Sender(SendOnSite)) {}

KeepAlive::~KeepAlive() { Stop(); }

void KeepAlive::Start() {
  if (loop_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  alive_ = std::make_shared<int>(0);
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { SendWorker(); });
  loop_ = std::thread([this] { KeepAliveLoop(); });
}

void KeepAlive::Stop() {
  std::deque<SitePtr> dropped;  // let go of here, on the caller's thread
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  if (loop_.joinable()) loop_.join();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  busy_.clear();
  alive_.reset();
}

void KeepAlive::KeepAliveLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    lock.unlock();
    const bool loggedOn = roster_.IsLoggedOn();
    for (SitePtr& site : roster_.Sites()) {
      if (site->GetStatus() < 2) continue;
      if (loggedOn) {
        Dispatch(std::move(site));
      } else if (site->HasDroppedConnection() || LiveSilent(*site)) {
        // Nothing is sent while nobody is logged on, but a monitoring
        // screen must not show a dead DVR as connected: what its receive
        // threads and the live watchdog saw takes it down all the same.
        Disconnect(site);
      }
    }
    ++rounds_;
    lock.lock();
    const auto next = std::chrono::steady_clock::now() + timing_.period;
    wake_.wait_until(lock, next, [this] { return stop_; });
  }
}

void KeepAlive::Dispatch(SitePtr site) {
  {
    std::lock_guard lock(mutex_);
    if (stop_ || std::find(busy_.begin(), busy_.end(), site.get()) != busy_.end()) return;
    busy_.push_back(site.get());
    queue_.push_back(std::move(site));
  }
  wake_.notify_all();
}

void KeepAlive::SendWorker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    SitePtr site = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    if (!KeepAliveProc(*site)) Disconnect(site);
    lock.lock();
    std::erase(busy_, site.get());
    // Let go of the site outside the lock: a deleted site is freed from here.
    lock.unlock();
    site.reset();
    lock.lock();
  }
}

bool KeepAlive::KeepAliveProc(QV_cUserInfo& site) {
  // The status is read before the send, so the operator may have closed
  // the connection in between (Stop): only a connection the site still
  // holds fails for the DVR.
  const auto lost = [&](int conn) {
    return !sender_(site, conn, kLine) && site.HoldsConnection(conn);
  };
  if (lost(0)) return false;
  int status = site.GetStatus();
  if (status == 4 || status == 14) {
    if (lost(1) || LiveSilent(site)) return false;
  }
  status = site.GetStatus();
  if (status > 10 && lost(2)) return false;
  return true;
}

bool KeepAlive::LiveSilent(const QV_cUserInfo& site) const {
  return site.GetLiveIdleMillis() > timing_.liveSilence.count();
}

void KeepAlive::Disconnect(const SitePtr& site) {
  PostToUiThread([this, alive = std::weak_ptr<int>(alive_), weak = std::weak_ptr<QV_cUserInfo>(site)] {
    SitePtr target = weak.lock();
    if (!alive.lock() || !target || !roster_.IsListed(target.get()) || target->GetStatus() == 0) return;
    target->DisConnectLost();  // nobody asked: the comment list says it was lost
  });
}
