#pragma once
// Waiting on the event loop for tests whose work runs on worker threads
// (play, load and audio threads): PumpUntil with a 1 ms nap between looks, so
// the waiting UI thread leaves the workers the CPU.
#include <chrono>
#include <thread>

#include "pump.h"

// Runs the event loop until pred() holds; false after timeoutMs (generous:
// a sanitizer build on a busy two-core machine still fits).
template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs = 60000) {
  return PumpUntil(
      [&] {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
      },
      std::chrono::milliseconds(timeoutMs));
}

// Runs the event loop for ms milliseconds, and at least once: on a busy
// machine the whole time can pass before the first look.
inline void RunEvents(int ms) {
  QCoreApplication::processEvents();
  WaitFor([] { return false; }, ms);
}
