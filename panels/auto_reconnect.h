#pragma once
// The automatic reconnection of the address book: every period a pass on
// this object's own worker asks for at most one connection, as
// ReconnectScheduler decides. A pass that overruns drops the ticks it missed.
//
// Thread contract: the sites' states are read, and Connect is called, on the
// user-interface thread, where sites are also connected by hand, disconnected
// and deleted; the worker waits for those two short calls (a site is
// connected only if it is still listed then). Start and Stop run on the
// user-interface thread; Stop cancels a wait of the worker at once and
// returns when the worker has ended.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cancel_token.h"
#include "reconnect_scheduler.h"

class SiteRoster;

class AutoReconnect {
 public:
  static constexpr std::chrono::milliseconds kPeriod{2000};

  explicit AutoReconnect(const SiteRoster& roster, std::chrono::milliseconds period = kPeriod);
  ~AutoReconnect();  // stops
  AutoReconnect(const AutoReconnect&) = delete;
  AutoReconnect& operator=(const AutoReconnect&) = delete;

  void Start();
  void Stop();
  // Passes run to their end so far (any thread).
  int Passes() const { return passes_.load(); }

 private:
  void ReconnectThread();
  void ReconnectPass();

  const SiteRoster& roster_;
  const std::chrono::milliseconds period_;
  ReconnectScheduler scheduler_;  // worker only
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
  CancelToken stopToken_;  // ends the worker's wait on the user-interface thread
  std::atomic<int> passes_{0};
  std::thread worker_;
};
