#include "event_thread.h"

#include <QCoreApplication>
#include <condition_variable>
#include <utility>

namespace {

// Held by a poster while it hands a call over, taken by the call before it
// runs. One for all threads: the call must find it without reading anything
// the poster wrote.
std::mutex& HandOver() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void EventThread::Loop::run() {
  exec();
  { std::lock_guard seen(HandOver()); }  // every call handed over so far is seen, run or not
  // Calls still queued are dropped here: the last step may spin the event
  // loop (a sound sink does as it closes) and must not meet them there.
  QCoreApplication::removePostedEvents(nullptr);
  std::lock_guard hold(lock);
  if (lastly) lastly();
}

EventThread::EventThread(const char* name) : context_(new QObject) {
  thread_.setObjectName(QString::fromLatin1(name));
  context_->moveToThread(&thread_);
  thread_.start();
}

void EventThread::Post(std::function<void()> fn) {
  std::lock_guard lock(HandOver());
  if (!context_) return;  // stopped
  QMetaObject::invokeMethod(
      context_,
      [fn = std::move(fn)] {
        { std::lock_guard seen(HandOver()); }
        fn();
      },
      Qt::QueuedConnection);
}

void EventThread::Run(const std::function<void()>& fn) {
  if (QThread::currentThread() == &thread_) {
    fn();
    return;
  }
  std::mutex lock;
  std::condition_variable ran;
  bool done = false;
  Post([&] {
    fn();
    std::lock_guard hold(lock);
    done = true;
    ran.notify_one();
  });
  std::unique_lock wait(lock);
  ran.wait(wait, [&] { return done; });
}

void EventThread::Stop(std::function<void()> lastly) {
  if (thread_.isFinished()) return;
  QObject* context = nullptr;
  {
    // From here on a Post is dropped: none can reach the context once the
    // last step has deleted it.
    std::lock_guard lock(HandOver());
    context = std::exchange(context_, nullptr);
  }
  {
    std::lock_guard hold(thread_.lock);
    thread_.lastly = [context, lastly = std::move(lastly)] {
      if (lastly) lastly();
      delete context;
    };
  }
  thread_.quit();
  thread_.wait();
  { std::lock_guard seen(thread_.lock); }  // what the last step did is seen here
}
