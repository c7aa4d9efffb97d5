#pragma once
// The arithmetic of the Search page: where the hour and minute bars are,
// which hour or minute a point on them means, the runs of recorded time an
// availability map draws, the time read-out and the DVR query lines.
//
// An availability map is 256 bits (bit i is bit i % 8 of byte i / 8): a day
// spread over the hour bar, an hour over the minute bar. Bit i is drawn at
// y = 277 + trunc(0.75 i), so both bars run from y 277 to 469.
#include <QDate>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace search_bars {

inline constexpr int kBits = 256;

// The bars (right and bottom outside) and the strips the runs fill.
inline const QRect kHourBar(25, 275, 30, 195);
inline const QRect kMinuteBar(75, 275, 30, 195);
inline const QRect kBothBars(25, 275, 80, 195);
inline constexpr int kHourRunLeft = 27, kHourRunRight = 53;
inline constexpr int kMinuteRunLeft = 77, kMinuteRunRight = 103;

// Strictly inside a bar's zone: 25 < x < 55 (75 < x < 105) and 275 < y < 470.
bool InHourBar(QPoint p);
bool InMinuteBar(QPoint p);
// trunc((y - 275) * 6 / 49): 0 at y 276, 23 at y 469.
int HourAt(int y);
// trunc((y - 275) * 15 / 49): 0 at y 276, 59 at y 469.
int MinuteAt(int y);

int BitY(int bit);  // 277 + trunc(0.75 bit)
// The vertical extents [top, bottom) that the map's runs of set bits fill.
struct Run {
  int top;
  int bottom;
};
std::vector<Run> MapRuns(const std::vector<std::uint8_t>& map);
// The outlines of the chosen hour and minute (right and bottom outside).
QRect HourMark(int hour);
QRect MinuteMark(int minute);

// What the read-out between the brackets says.
struct ReadOutState {
  bool blink = true;       // blink phase: unchosen fields show "--", else blanks
  int startHour = -1;      // the site's chosen hour and minute (-1 none)
  int startMinute = -1;
  bool hourHover = false;  // the cursor is over a bar: that field shows the value under it
  bool minuteHover = false;
  int hoverHour = -1;
  int hoverMinute = -1;
};
QString ReadOut(const ReadOutState& state);

// The search connection's query lines: the hours of a date (and the days of
// its month), or with hour >= 0 the minutes of that hour.
std::string QueryLine(const QDate& date, int hour);

}  // namespace search_bars
