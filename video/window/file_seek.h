#pragma once
// Where a seek in a local recording lands. Seeks land on the start of a
// group of 30 frames; a target equal to the frame count restarts the file at
// frame 0 (a target of 0 would mean "no seek", so landing on frame 0 is
// expressed as a restart).
namespace file_seek {

inline constexpr int kStep = 30;
inline constexpr int kBackIntervals = 14;
inline constexpr int kForwardIntervals = 13;

// The slider was released at position.
int FromSlider(int position, int frameCount);
// "back" and "forward" from the frame being played; intervalMs is the frame
// interval in whole milliseconds (33 at 30 frames/s).
int Back(int current, int intervalMs, int frameCount);
int Forward(int current, int intervalMs, int frameCount);

}  // namespace file_seek
