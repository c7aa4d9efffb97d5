/*
 * Runs the stored body on one std::thread, which the first SetPlay creates. mutex_ guards the
 * state, and changed_ wakes a worker parked in WaitWhilePaused whenever playing_ or stop_ changes.
 * stop_ is never cleared, so a requested stop is final.
 */
#include "pacing/QV_cThread.h"

QV_cThread::~QV_cThread() {
  RequestStop();
  if (!thread_.joinable()) return;
  // A worker that drops its own holder when it ends can't join itself; it
  // is finishing anyway.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void QV_cThread::SetThread(Body body) {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  body_ = std::move(body);
  playing_ = false;
}

void QV_cThread::SetPlay() {
  std::lock_guard lock(mutex_);
  if (!body_ || playing_) return;
  playing_ = true;
  // A SetPlay after SetStop finds the thread already running, so it only sets playing_ again; the
  // notify releases the paused worker.
  if (!thread_.joinable()) thread_ = std::thread([this] { body_(*this); });
  changed_.notify_all();
}

void QV_cThread::SetStop() {
  std::lock_guard lock(mutex_);
  playing_ = false;
}

bool QV_cThread::IsPlay() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

bool QV_cThread::IsInit() const {
  std::lock_guard lock(mutex_);
  return bool(body_);
}

void QV_cThread::RequestStop() {
  std::lock_guard lock(mutex_);
  // Set under the lock, so a worker that is between its check and its wait can't miss the notify.
  stop_.store(true);
  changed_.notify_all();
}

void QV_cThread::Join() {
  std::thread::id self = std::this_thread::get_id();
  if (thread_.joinable() && thread_.get_id() != self) thread_.join();
}

bool QV_cThread::WaitWhilePaused() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return playing_ || stop_.load(); });
  return !stop_.load();
}
