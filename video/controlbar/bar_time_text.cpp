/*
 * Turns frame numbers into hours, minutes and seconds, using per-hour, per-minute and per-second
 * frame counts scaled from the rate's fps.
 */
#include "controlbar/bar_time_text.h"

#include "pacing/frame_rate_table.h"

#include <cmath>

namespace {

constexpr double kFramesPerHourFactor = 3595.0;
constexpr double kFramesPerMinuteFactor = 59.9166;
constexpr double kFramesPerSecondFactor = 0.99861;

struct Clock {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// Negative frames count as 0. At fps 30 (perMinute 1797, perSecond 29.958), frame 3600 gives 2
// minutes with 6 frames left over, which is 0 seconds: 0:02:00.
Clock ClockOf(int frame, int perHour, int perMinute, double perSecond) {
  if (frame < 0) frame = 0;
  const int inHour = frame % perHour;
  return {frame / perHour, inHour / perMinute, int((inHour % perMinute) / perSecond)};
}

}  // namespace

QString BarTimeText(int position, int total, int rate, int pal) {
  // Rounded to 1/1000 so that 1000 / (100 / 3) gives 30, not 29.999...
  const double fps = std::round(pacing::FramesPerSecond(rate - 1, pal != 0) * 1000.0) / 1000.0;
  if (fps <= 0.0) return {};
  const int perHour = int(fps * kFramesPerHourFactor);
  const int perMinute = int(fps * kFramesPerMinuteFactor);
  const double perSecond = fps * kFramesPerSecondFactor;
  // Guards the divisions and remainders in ClockOf against a zero divisor.
  if (perHour <= 0 || perMinute <= 0 || perSecond <= 0.0) return {};
  const Clock p = ClockOf(position, perHour, perMinute, perSecond);
  const Clock t = ClockOf(total, perHour, perMinute, perSecond);
  return QString::asprintf("%d:%02d:%02d/%d:%02d:%02d", p.hours, p.minutes, p.seconds, t.hours, t.minutes,
                           t.seconds);
}
