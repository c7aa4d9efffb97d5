/*
 * Measures how long pictures take from arrival to hand-over: Painted marks the newest picture and
 * asks for one Flushed call, which stores that picture's delay in the ring and moves ticks_ toward
 * Target.
 */
#include "window/picture_delay.h"

#include <algorithm>

bool PictureDelay::Painted(std::int64_t arrived) {
  if (arrived == 0 || arrived == lastPainted_) return false;
  lastPainted_ = arrived;
  const bool callPending = awaiting_ != 0;
  awaiting_ = arrived;
  // A picture painted while a call is pending replaces awaiting_ without asking again, so one
  // flush notes only the newest picture.
  return !callPending;
}

std::int64_t PictureDelay::Target() const {
  const std::size_t count = std::min(noted_, kWindow);
  std::int64_t sum = 0;
  std::int64_t shortest = INT64_MAX;
  for (std::size_t back = 1; back <= count; ++back) {
    const std::int64_t delay = recent_[(noted_ - back) % kWindow];
    sum += delay;
    if (back <= kSustained) shortest = std::min(shortest, delay);
  }
  // Target runs only after Flushed has noted a picture, so count is at least 1.
  const std::int64_t mean = sum / std::int64_t(count);
  return count >= kSustained ? std::max(mean, shortest) : mean;
}

void PictureDelay::Flushed(Clock::time_point now) {
  if (awaiting_ == 0) return;
  recent_[noted_++ % kWindow] = now.time_since_epoch().count() - awaiting_;
  awaiting_ = 0;
  const std::int64_t target = Target();
  const std::int64_t before = ticks_;
  // The first note and any rise take the target at once; a fall moves a quarter of the gap, e.g.
  // figure 100 and target 60 give 100 + (60 - 100) / 4 = 90.
  ticks_ = noted_ == 1 || target > before ? target : before + (target - before) / kShrinkShare;
}
