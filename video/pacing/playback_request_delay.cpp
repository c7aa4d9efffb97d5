/*
 * Derives the site's wait from the queue depth and the time since the previous answer, stamping
 * lastAnswer_ with each answer plus the delay it returned.
 */
#include "pacing/playback_request_delay.h"

namespace {

constexpr int kQueuedWithoutDelay = 30;
constexpr std::int64_t kDelayPerQueuedSecondMs = 500;

}  // namespace

PlaybackRequestDelay::PlaybackRequestDelay(PacingClock& clock)
    : clock_(clock), epoch_(clock.Now()), lastAnswer_(NowMs()) {}

std::int64_t PlaybackRequestDelay::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now() - epoch_).count();
}

void PlaybackRequestDelay::OnFirstKeyFrame() { sinceAnswerAtFrame_ = 0; }

void PlaybackRequestDelay::OnFrameQueued() { sinceAnswerAtFrame_ = NowMs() - lastAnswer_; }

int PlaybackRequestDelay::Answer(int queued, int intervalMs) {
  lastAnswer_ = NowMs();
  if (intervalMs <= 0 || queued <= kQueuedWithoutDelay) return 0;
  const int framesPerSecond = 1000 / intervalMs;  // whole frames: 1000 / 33 = 30
  if (framesPerSecond <= 0) return 0;
  // Example: 90 queued at 33 ms is 90 / 30 = 3 whole seconds, so 1500 ms less sinceAnswerAtFrame_;
  // a negative result becomes 0.
  std::int64_t delay = std::int64_t(queued / framesPerSecond) * kDelayPerQueuedSecondMs -
                       sinceAnswerAtFrame_;
  if (delay < 0) delay = 0;
  // The next OnFrameQueued then measures only the time past the wait just handed out.
  lastAnswer_ += delay;
  return int(delay);
}
