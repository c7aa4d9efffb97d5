#include "window/picture_delay.h"

bool PictureDelay::Painted(std::int64_t arrived) {
  if (arrived == 0 || arrived == lastPainted_) return false;
  lastPainted_ = arrived;
  const bool callPending = awaiting_ != 0;
  awaiting_ = arrived;
  return !callPending;
}

void PictureDelay::Flushed(Clock::time_point now) {
  if (awaiting_ == 0) return;
  const std::int64_t delay = now.time_since_epoch().count() - awaiting_;
  awaiting_ = 0;
  const std::int64_t before = ticks_;
  ticks_ = before == 0 ? delay : before + (delay - before) / kSmoothing;
}
