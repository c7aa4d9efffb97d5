/*
 * Turns a slider release or a back or forward step into a seek target aligned to kStep frames; any
 * landing at or before frame 0 becomes the frame count, which restarts the file.
 */
#include "window/file_seek.h"

namespace file_seek {

namespace {

int RoundDown(int target, int frameCount) {
  target -= target % kStep;
  return target <= 0 ? frameCount : target;
}

}  // namespace

int FromSlider(int position, int frameCount) { return RoundDown(position < 0 ? 0 : position, frameCount); }

// For example, current 1000 at 33 ms gives 1000 − 14·33 = 538, rounded down to 510.
int Back(int current, int intervalMs, int frameCount) {
  const int target = current - kBackIntervals * intervalMs;
  return target < 0 ? frameCount : RoundDown(target, frameCount);
}

int Forward(int current, int intervalMs, int frameCount) {
  const int target = current + kForwardIntervals * intervalMs;
  return target > frameCount ? frameCount : RoundDown(target, frameCount);
}

}  // namespace file_seek
