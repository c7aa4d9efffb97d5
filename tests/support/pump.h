#pragma once
// Runs the UI thread's event loop until a condition holds, for tests whose
// work arrives through queued events or from another thread.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

// Whether done() held before timeout (generous: a slow sanitizer run still fits).
template <typename Pred>
bool PumpUntil(Pred done, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto limit = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Runs the event loop as the program runs it, asleep until an event comes,
// for span: what a benchmark times on the user-interface thread is then
// what the program's would do (a polling loop is always awake instead).
inline void RunLoopFor(std::chrono::steady_clock::duration span) {
  QEventLoop loop;
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(span), &loop, &QEventLoop::quit);
  loop.exec();
}

// The same until done() holds (looked at every 20 ms); false after limit.
template <typename Pred>
bool RunLoopUntil(Pred done, std::chrono::steady_clock::duration limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    RunLoopFor(std::chrono::milliseconds(20));
  }
  return true;
}
