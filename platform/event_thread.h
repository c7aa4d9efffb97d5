#pragma once
// A worker thread with its own Qt event loop, for objects that must keep
// their timing whatever the user-interface thread is doing: the sound
// devices refill their buffers from their thread's timers, and a busy
// user-interface thread would let them run dry. Objects made on it with Run
// live there; calls reach them queued (QMetaObject::invokeMethod on
// Context()) or through Run. They are destroyed on it by the last step given
// to Stop, which runs after its event loop has ended: that needs no event
// delivery, so it works while the application object itself is being
// destroyed, when queued calls are no longer delivered.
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

  // An object living on the thread, to queue calls to.
  QObject* Context() const { return context_; }
  // Runs fn on the thread and returns once it has run (at once when called
  // there). fn must not wait for the calling thread.
  template <typename F>
  void Run(F&& fn) {
    if (QThread::currentThread() == &thread_)
      fn();
    else
      QMetaObject::invokeMethod(context_, std::forward<F>(fn), Qt::BlockingQueuedConnection);
  }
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
  QObject* context_;  // owned; deleted on the thread as it ends
};
