#pragma once
// The time source of frame pacing. Tests substitute a clock that jumps to
// each deadline instead of sleeping.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class PacingClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~PacingClock() = default;
  virtual TimePoint Now() const = 0;
  // Blocks on cv (lock held by the caller) until deadline or until wake()
  // holds after a notification; returns wake().
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         TimePoint deadline, const std::function<bool()>& wake) = 0;
};

// std::chrono::steady_clock.
PacingClock& SteadyPacingClock();
