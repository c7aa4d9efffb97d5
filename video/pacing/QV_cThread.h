#pragma once
// A worker thread that its owner can pause and resume. Pausing is
// cooperative: the worker holds at its next WaitWhilePaused, never at an
// arbitrary point, so it can't be stopped while holding a lock.
//
// The worker starts with the first SetPlay. Destroying the holder asks the
// worker to stop, ends a pause and joins it.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QV_cThread {
 public:
  using Body = std::function<void(QV_cThread&)>;

  QV_cThread() = default;
  ~QV_cThread();
  QV_cThread(const QV_cThread&) = delete;
  QV_cThread& operator=(const QV_cThread&) = delete;

  // Stores the worker (not running yet). Ignored once a worker has started.
  void SetThread(Body body);
  // Starts the worker, or lets a paused worker go on.
  void SetPlay();
  // Pauses the worker at its next WaitWhilePaused.
  void SetStop();
  bool IsPlay() const;
  // A worker is set.
  bool IsInit() const;

  // Asks the worker to end; ends a pause.
  void RequestStop();
  // Waits for the worker to end (RequestStop first to end it early).
  void Join();

  // Worker side: holds while paused; false once a stop is requested.
  bool WaitWhilePaused();
  bool StopRequested() const { return stop_.load(); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Body body_;
  std::thread thread_;
  bool playing_ = false;
  std::atomic<bool> stop_{false};
};
