#include "window/picture_delay.h"

#include <algorithm>
#include <numeric>

bool PictureDelay::Painted(std::int64_t arrived) {
  if (arrived == 0 || arrived == lastPainted_) return false;
  lastPainted_ = arrived;
  const bool callPending = awaiting_ != 0;
  awaiting_ = arrived;
  return !callPending;
}

void PictureDelay::Flushed(Clock::time_point now) {
  if (awaiting_ == 0) return;
  recent_[noted_++ % kWindow] = now.time_since_epoch().count() - awaiting_;
  awaiting_ = 0;
  const auto count = std::int64_t(std::min(noted_, kWindow));
  const std::int64_t mean = std::accumulate(recent_.begin(), recent_.begin() + count, std::int64_t{0}) / count;
  const std::int64_t before = ticks_;
  if (noted_ == 1) {
    ticks_ = mean;
  } else {
    ticks_ = before + (mean - before) / (mean > before ? kGrowShare : kShrinkShare);
  }
}
