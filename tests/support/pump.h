#pragma once
// Runs the UI thread's event loop until a condition holds, for tests whose
// work arrives through queued events or from another thread.
#include <QCoreApplication>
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
