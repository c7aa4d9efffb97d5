#pragma once
// The answer a playback window gives its DVR site after each block of
// playback frames: how many milliseconds to wait before asking for the next
// second of video. A window holding more than 30 frames asks for half a
// second of waiting per whole second of queued video, less the time that
// has passed since its previous answer.
//
// Not thread-safe: frames are queued by the site's receive thread and the
// question may come from that thread or the user-interface thread, so the
// video window calls it only under its delay lock.
#include "pacing/pacing_clock.h"

#include <cstdint>

class PlaybackRequestDelay {
 public:
  explicit PlaybackRequestDelay(PacingClock& clock = SteadyPacingClock());

  // The stream's first key frame was queued.
  void OnFirstKeyFrame();
  // A frame was queued: remembers the time since the previous answer.
  void OnFrameQueued();
  // Milliseconds the site should wait; intervalMs is the frame interval in
  // whole milliseconds (0 while no rate is known).
  int Answer(int queued, int intervalMs);

 private:
  std::int64_t NowMs() const;

  PacingClock& clock_;
  const PacingClock::TimePoint epoch_;
  std::int64_t lastAnswer_ = 0;         // plus the delay it returned
  std::int64_t sinceAnswerAtFrame_ = 0;
};
