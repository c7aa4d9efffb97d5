#include "pacing/pacing_clock.h"

namespace {

class SteadyClock final : public PacingClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline, const std::function<bool()>& wake) override {
    return cv.wait_until(lock, deadline, wake);
  }
};

}  // namespace

PacingClock& SteadyPacingClock() {
  // Never destroyed: a play thread may still ask it while the process ends.
  static SteadyClock* const clock = new SteadyClock;
  return *clock;
}
