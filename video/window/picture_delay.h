#pragma once
// How long a stream window's pictures take from their frame's arrival to the
// window system, which is where the operator sees them: noted once the paint
// that drew a new picture has been handed over (the backing store flushed),
// not when the play thread decoded it, since the paint comes later and later
// as the machine gets busier. The sound of the same moment is aimed at this
// figure. Each picture counts from its own frame's arrival, so in a stream
// that reorders its frames (B frames) some pictures wait frames longer than
// others; and the pacing moves single pictures by a frame either way. The
// figure therefore stands for the mean of the last kWindow pictures, which
// holds whole groups of reordered frames, or for the shortest of the last
// kSustained when even that is longer: pictures that all reach the screen
// later are followed at once, or their sound would be heard ahead of them,
// which an operator notices sooner than sound behind. A shorter delay is
// followed slowly. A window that is not painted (hidden, paused, a stream
// that stopped) keeps its last figure.
//
// Painted and Flushed belong to the user-interface thread; Ticks may be read
// from any thread.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

class PictureDelay {
 public:
  using Clock = std::chrono::steady_clock;
  // Pictures averaged: a whole number of the frame groups of reordered
  // streams (2, 3, 4 or 6 frames).
  static constexpr std::size_t kWindow = 12;
  // Pictures that all took longer than the figure raise it to the shortest of them.
  static constexpr std::size_t kSustained = 4;
  // A shorter delay moves the figure by this share (1/n) of the difference
  // with each picture, behind the mean that already trails it.
  static constexpr std::int64_t kShrinkShare = 4;

  // A paint drew the picture of the frame that arrived at `arrived` (steady
  // ticks; 0 when its moment means nothing, as for a picture drawn late
  // because its window was shown again). True when the caller is to call
  // Flushed once this paint has reached the window system; a repaint of a
  // picture already painted, or a second picture painted before that call,
  // asks for none.
  bool Painted(std::int64_t arrived);
  // The paints so far have been handed over at `now`: the newest picture
  // among them is noted.
  void Flushed(Clock::time_point now);
  // The figure in steady-clock ticks; 0 until a picture was noted.
  std::int64_t Ticks() const { return ticks_; }

 private:
  // What the last pictures stand for: the larger of their mean and the
  // shortest of the last kSustained.
  std::int64_t Target() const;

  std::int64_t lastPainted_ = 0;  // the newest picture painted
  std::int64_t awaiting_ = 0;     // painted, its hand-over not noted yet (0: none)
  std::array<std::int64_t, kWindow> recent_{};  // the last pictures' delays, a ring
  std::size_t noted_ = 0;                       // pictures noted so far
  std::atomic<std::int64_t> ticks_{0};
};
