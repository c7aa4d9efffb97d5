/*
 * Maps a frame-count index and PAL flag to the milliseconds between frames, a speed step to its
 * interval multiplier, and an index to stream buffering thresholds. Every out-of-range input falls
 * back to a neutral value: interval 0, factor 1.0, or the default thresholds.
 */
#include "pacing/frame_rate_table.h"

namespace pacing {

namespace {

// PAL index 2 is 79 ms, not 80; existing recordings are paced with that value.
constexpr double kIntervals[2][kFrameCountIndexes] = {
    {0.0, 100.0 / 3, 200.0 / 3, 400.0 / 3, 1000.0 / 3, 998.0},  // NTSC
    {0.0, 40.0, 79.0, 160.0, 1000.0 / 3, 998.0},                // PAL
};

// Indexed directly by step; entry 0 is never read because SpeedFactor rejects steps below
// kMinSpeedStep.
constexpr double kSpeedFactors[kMaxSpeedStep + 1] = {
    1.0, 2.44140625, 1.953125, 1.5625, 1.25, 1.0, 0.5, 0.25, 0.125, 0.0625};

}  // namespace

double FrameInterval(int frameCountIndex, bool pal) {
  if (frameCountIndex < 0 || frameCountIndex >= kFrameCountIndexes) return 0.0;
  return kIntervals[pal ? 1 : 0][frameCountIndex];
}

// Rate code 0 reads index 1, so NTSC code 0 gives 1000 / (100/3) = 30 frames per second; code 5
// falls outside the table and gives 0.
double FramesPerSecond(int rateCode, bool pal) {
  const double interval = FrameInterval(rateCode + 1, pal);
  if (interval <= 0.0) return 0.0;
  return 1000.0 / interval;
}

double SpeedFactor(int step) {
  if (step < kMinSpeedStep || step > kMaxSpeedStep) return 1.0;
  return kSpeedFactors[step];
}

StreamThresholds StreamThresholdsFor(int frameCountIndex) {
  switch (frameCountIndex) {
    case 1: return {13, 24, 0.2};
    case 2: return {4, 14, 0.2};
    case 3: return {2, 10, 0.3};
    case 4: return {1, 4, 0.3};
    case 5: return {1, 3, 0.5};
    default: return {13, 20, 0.1};
  }
}

}  // namespace pacing
