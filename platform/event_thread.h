#pragma once
// A worker thread with its own Qt event loop, for objects that must keep
// their timing whatever the user-interface thread is doing: the sound
// devices refill their buffers from their thread's timers, and a busy
// user-interface thread would let them run dry. Objects made on it with Run
// live there; calls reach them through Post and Run. They are destroyed on it
// by the last step given to Stop, which runs after its event loop has ended:
// that needs no event delivery, so it works while the application object
// itself is being destroyed, when queued calls are no longer delivered.
//
// Qt is not built for ThreadSanitizer, which therefore cannot see a call
// handed over through Qt's event queue: every hand-over here also passes
// through a lock of ours.
#include <QObject>
#include <QThread>
#include <functional>
#include <mutex>

class EventThread {
 public:
  explicit EventThread(const char* name);
  ~EventThread() { Stop({}); }
  EventThread(const EventThread&) = delete;
  EventThread& operator=(const EventThread&) = delete;

  // Queues fn for the thread (dropped when it stops first, or has stopped).
  void Post(std::function<void()> fn);
  // Runs fn on the thread and returns once it has run (at once when called
  // there). fn must not wait for the calling thread; not after Stop.
  void Run(const std::function<void()>& fn);
  // Ends the event loop (calls still queued are dropped), runs lastly on the
  // thread and joins it. Later calls do nothing.
  void Stop(std::function<void()> lastly);

 private:
  class Loop : public QThread {
   public:
    void run() override;
    std::mutex lock;
    std::function<void()> lastly;  // guarded by lock
  };

  Loop thread_;
  QObject* context_;  // lives on the thread, deleted on it as it ends; null from Stop on (guarded by HandOver())
};
