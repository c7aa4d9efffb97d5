#pragma once
// A worker thread with its own Qt event loop, for objects that must keep
// their timing whatever the user-interface thread is doing: the sound
// devices refill their buffers from their thread's timers, and a busy
// user-interface thread would let them run dry. Objects made on it with Run
// live there; calls reach them queued (QMetaObject::invokeMethod) or through
// Run.
#include <QObject>
#include <QThread>
#include <memory>

class EventThread {
 public:
  explicit EventThread(const char* name);
  // Ends the event loop and joins the thread. Objects living on it must be
  // gone by then (destroy them with Run).
  ~EventThread();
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

 private:
  QThread thread_;
  QObject* context_;  // owned; deleted on the thread when it ends
};
