#include "event_thread.h"

#include <QCoreApplication>

void EventThread::Loop::run() {
  exec();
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

void EventThread::Stop(std::function<void()> lastly) {
  if (thread_.isFinished()) return;
  {
    std::lock_guard hold(thread_.lock);
    thread_.lastly = [context = context_, lastly = std::move(lastly)] {
      if (lastly) lastly();
      delete context;
    };
  }
  thread_.quit();
  thread_.wait();
}
