#pragma once
// Frame timing of the DVR streams. The frame-count index is the record's
// rate code + 1; index 0 means no rate is known yet.
namespace pacing {

inline constexpr int kFrameCountIndexes = 6;  // 0 (no rate) to 5
inline constexpr int kNormalSpeedStep = 5;
inline constexpr int kMinSpeedStep = 1;
inline constexpr int kMaxSpeedStep = 9;

// Milliseconds between frames; 0 without a rate or for an index outside the table.
double FrameInterval(int frameCountIndex, bool pal);

// Frames per second the pacing plays a rate code at (1000 / the interval);
// 0 for a rate code outside 0-4.
double FramesPerSecond(int rateCode, bool pal);

// Interval multiplier of a speed step (5 = normal speed); 1.0 outside 1-9.
double SpeedFactor(int step);

// How many queued frames a stream window holds before it starts showing
// frames, and from how many on it shows them early to catch up.
struct StreamThresholds {
  int hold = 0;            // buffer while queued <= hold
  int catchUp = 0;         // come early while queued >= catchUp
  double fraction = 0.0;   // of an interval, how early
};
StreamThresholds StreamThresholdsFor(int frameCountIndex);

}  // namespace pacing
