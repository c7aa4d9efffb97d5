/*
 * Paces a file's frames against an exact schedule and a stream's frames against its queue depth,
 * all in milliseconds since epoch_ and under mutex_. A file frame is due at its schedule plus
 * startTick_ plus pauseTotal_, so pauses, SetBuffer and Late move every later frame. A stream
 * frame is due one interval after reference_. Each change that a waiter must see goes through
 * ChangedLocked, whose new generation_ wakes WaitForDueLocked to re-read its deadline.
 */
#include "pacing/QV_cTimer.h"

#include "pacing/frame_rate_table.h"

#include <algorithm>
#include <cmath>

namespace {

// A point of the exact schedule as a deadline in whole milliseconds: never
// before it (a sum of steps may come out a hair above a whole millisecond).
std::int64_t DeadlineMs(double scheduleMs) { return std::int64_t(std::ceil(scheduleMs - 1e-6)); }

}  // namespace

QV_cTimer::QV_cTimer(PacingClock& clock) : clock_(clock), epoch_(clock.Now()) {}

QV_cTimer::Ms QV_cTimer::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now() - epoch_).count();
}

PacingClock::TimePoint QV_cTimer::At(Ms ms) const { return epoch_ + std::chrono::milliseconds(ms); }

double QV_cTimer::IntervalLocked() const { return pacing::FrameInterval(frameCountIndex_, pal_ != 0); }

void QV_cTimer::ChangedLocked() {
  ++generation_;
  changed_.notify_all();
}

void QV_cTimer::InitTimer(bool keepPause) {
  std::lock_guard lock(mutex_);
  // With scheduled_ at zero and nextTarget_ empty, the next DelayTime frame is due one scaled
  // interval after startTick_.
  scheduled_ = 0;
  nextTarget_.reset();
  startTick_ = NowMs();
  speedStep_ = pacing::kNormalSpeedStep;
  speedFactor_ = 1.0;
  // In one step with the restart: a waiting play thread never sees the
  // schedule restarted but unpaused.
  if (keepPause && pauseStart_)
    pauseStart_ = startTick_;
  else
    pauseStart_.reset();
  pauseTotal_ = 0;
  ChangedLocked();
}

void QV_cTimer::SetFrameCount(int frameCountIndex) {
  std::lock_guard lock(mutex_);
  const bool known = frameCountIndex >= 0 && frameCountIndex < pacing::kFrameCountIndexes;
  // An unknown index falls back to 0, which DelayTime treats as unpaced and returns from at once.
  frameCountIndex_ = known ? frameCountIndex : 0;
}

void QV_cTimer::SetPal(int pal) {
  std::lock_guard lock(mutex_);
  pal_ = pal != 0 ? 1 : 0;
}

int QV_cTimer::GetFrameCount() const {
  std::lock_guard lock(mutex_);
  // Returns the interval in milliseconds, truncated to int: 33.4 reads as 33.
  return int(IntervalLocked());
}

int QV_cTimer::InCreaseSpeed() {
  std::lock_guard lock(mutex_);
  speedStep_ = std::min(speedStep_ + 1, pacing::kMaxSpeedStep);
  speedFactor_ = pacing::SpeedFactor(speedStep_);
  return speedStep_;
}

int QV_cTimer::DeCreaseSpeed() {
  std::lock_guard lock(mutex_);
  speedStep_ = std::max(speedStep_ - 1, pacing::kMinSpeedStep);
  speedFactor_ = pacing::SpeedFactor(speedStep_);
  return speedStep_;
}

void QV_cTimer::SetDelay() {
  std::lock_guard lock(mutex_);
  if (pauseStart_) return;  // a second pause must not forget when the first began
  pauseStart_ = NowMs();
  ChangedLocked();
}

void QV_cTimer::ReleaseDelay() {
  std::lock_guard lock(mutex_);
  if (!pauseStart_) return;
  // The pause's length moves every remaining deadline later: a pause from 1000 to 1500 adds 500.
  pauseTotal_ += NowMs() - *pauseStart_;
  pauseStart_.reset();
  ChangedLocked();
}

void QV_cTimer::SetBuffer(int ms) {
  std::lock_guard lock(mutex_);
  pauseTotal_ += ms;
  ChangedLocked();
}

double QV_cTimer::ScheduleOfNextLocked(int ahead) const {
  // The frame `ahead` places after the last one shown: with nextTarget_ 80, an interval of 40,
  // factor 1 and ahead 0, this gives 120.
  return nextTarget_.value_or(0.0) + (ahead + 1) * IntervalLocked() * speedFactor_;
}

PacingClock::TimePoint QV_cTimer::FrameDue(int ahead) const {
  std::lock_guard lock(mutex_);
  return At(DeadlineMs(ScheduleOfNextLocked(ahead)) + startTick_ + pauseTotal_);
}

bool QV_cTimer::Rest(int ms) {
  std::unique_lock lock(mutex_);
  const Ms due = NowMs() + ms;
  return WaitForDueLocked(lock, [&] { return due; });
}

bool QV_cTimer::IsPaused() const {
  std::lock_guard lock(mutex_);
  return pauseStart_.has_value();
}

void QV_cTimer::Stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  ChangedLocked();
}

bool QV_cTimer::WaitForDueLocked(std::unique_lock<std::mutex>& lock,
                                 const std::function<std::optional<Ms>()>& due) {
  for (;;) {
    // Returns false only after Stop. A pause is waited out first, and an empty deadline returns
    // true as soon as no pause holds.
    if (stopping_) return false;
    if (pauseStart_) {
      changed_.wait(lock, [&] { return stopping_ || !pauseStart_; });
      continue;
    }
    const std::optional<Ms> deadline = due();
    if (!deadline || NowMs() >= *deadline) return true;
    const std::uint64_t seen = generation_;
    clock_.WaitUntil(lock, changed_, At(*deadline),
                     [&] { return stopping_ || generation_ != seen; });
  }
}

bool QV_cTimer::WaitWhilePaused() {
  std::unique_lock lock(mutex_);
  return WaitForDueLocked(lock, [] { return std::nullopt; });
}

bool QV_cTimer::DelayTime() {
  std::unique_lock lock(mutex_);
  if (!WaitForDueLocked(lock, [] { return std::nullopt; })) return false;
  if (frameCountIndex_ == 0) return true;
  // Read before scheduled_ advances, and nextTarget_ then follows scheduled_, so at an interval of
  // 40 the frames fall due at 40, 80 and 120.
  const double schedule = ScheduleOfNextLocked(0);
  scheduled_ += IntervalLocked() * speedFactor_;
  // Start and pause total are read at every wake-up, so a pause that ends
  // during the wait, or a move of the schedule, moves this frame too.
  const bool running = WaitForDueLocked(
      lock, [&]() -> std::optional<Ms> { return DeadlineMs(schedule) + startTick_ + pauseTotal_; });
  if (!running) return false;
  nextTarget_ = scheduled_;
  return true;
}

QV_cTimer::StreamAnswer QV_cTimer::DelayTime_neo(int queued) {
  std::unique_lock lock(mutex_);
  // One millisecond per call keeps a caller that loops on "buffering" from spinning.
  const Ms throttle = NowMs() + 1;
  if (!WaitForDueLocked(lock, [&] { return throttle; })) return StreamAnswer::kStopped;

  const pacing::StreamThresholds limits = pacing::StreamThresholdsFor(frameCountIndex_);
  const double interval = IntervalLocked();
  // At or below the hold threshold the queue is refilling; the reference restarts, so the first
  // frame after buffering waits a full interval.
  if (queued <= limits.hold) {
    reference_ = double(NowMs());
    return StreamAnswer::kBuffering;
  }
  // The first frame, or the first after an interval change, is shown at once and starts a new
  // reference.
  if (!reference_ || interval != intervalInUse_) {
    reference_ = double(NowMs());
    intervalInUse_ = interval;
    return StreamAnswer::kShowNow;
  }
  // Due once now - reference exceeds the interval, in whole milliseconds.
  const bool running = WaitForDueLocked(lock, [&]() -> std::optional<Ms> {
    if (!reference_) return std::nullopt;
    // A reference of 1000 and an interval of 40 give 1041, strictly more than 40 ms later.
    return Ms(std::floor(*reference_ + interval)) + 1;
  });
  if (!running) return StreamAnswer::kStopped;
  if (reference_) {
    *reference_ += interval;
    // A long queue pulls the reference back by a fraction of an interval, so the next frame is due
    // that much sooner and the queue drains.
    if (queued >= limits.catchUp) *reference_ -= interval * limits.fraction;
  }
  return StreamAnswer::kShowNow;
}

int QV_cTimer::StreamHold() const {
  std::lock_guard lock(mutex_);
  return pacing::StreamThresholdsFor(frameCountIndex_).hold;
}

void QV_cTimer::BufferedUntilNow() {
  std::lock_guard lock(mutex_);
  reference_ = double(NowMs());
}

bool QV_cTimer::Late() {
  std::unique_lock lock(mutex_);
  const Ms interval = Ms(IntervalLocked());
  const Ms due = NowMs() + interval;
  if (!WaitForDueLocked(lock, [&] { return due; })) return false;
  // Moves the whole file schedule two intervals later (80 ms at an interval of 40), shifting every
  // later DelayTime deadline by that much.
  startTick_ += 2 * interval;
  return true;
}
