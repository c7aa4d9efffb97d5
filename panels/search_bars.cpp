/*
 * Maps pixel rows of the hour and minute bars to hours, minutes and map bits. It turns
 * availability maps into drawn runs, builds the read-out text and chooses the DVR query line.
 */
#include "search_bars.h"

#include "protocol/dvr_commands.h"

namespace search_bars {

namespace {

bool InBarRows(int y) { return y > 275 && y < 470; }

bool BitSet(const std::vector<std::uint8_t>& map, int bit) {
  const auto byte = std::size_t(bit / 8);
  // Bits at kBits or beyond, and bits past the map's last byte, read as clear, so a short map
  // counts as unrecorded.
  return bit < kBits && byte < map.size() && (map[byte] >> (bit % 8)) & 1;
}

QString TwoDigits(int value) { return value >= 0 ? QString::asprintf("%02d", value) : QStringLiteral("--"); }

}  // namespace

bool InHourBar(QPoint p) { return p.x() > 25 && p.x() < 55 && InBarRows(p.y()); }
bool InMinuteBar(QPoint p) { return p.x() > 75 && p.x() < 105 && InBarRows(p.y()); }

// y 276 gives 6/49 = 0.12, which is 0; y 469 gives 194 * 6 / 49 = 23.75, which is 23.
int HourAt(int y) { return int((y - 275) * 6 / 49.0); }
int MinuteAt(int y) { return int((y - 275) * 15 / 49.0); }

int BitY(int bit) { return 277 + int(0.75 * bit); }

std::vector<Run> MapRuns(const std::vector<std::uint8_t>& map) {
  std::vector<Run> runs;
  int top = 277;
  // Bit 256 counts as clear, so a run reaching the end is closed.
  for (int i = 0; i <= kBits; ++i) {
    // A run closes at the first clear bit after a set one. For example, with bits 0 to 3 set, bit
    // 4 closes the run {277, BitY(3) = 279}.
    if (BitSet(map, i)) continue;
    if (i > 0 && BitSet(map, i - 1)) runs.push_back({top, BitY(i - 1)});
    // top follows the latest clear bit, so a run starts at the clear bit before it. For example,
    // bits 4 to 7 set give {BitY(3) = 279, BitY(7) = 282}.
    top = BitY(i);
  }
  return runs;
}

// 8 pixels per hour: hour 23 starts at y 461 and ends at 469.
QRect HourMark(int hour) { return QRect(28, 277 + 8 * hour, 22, 8); }

QRect MinuteMark(int minute) {
  // 3.2 pixels per minute, with the height taken from the truncated top. Minute 1 gives top 280
  // and height int(283.2) - 280 = 3.
  const int top = 277 + int(3.2 * minute);
  return QRect(78, top, 22, int(top + 3.2) - top);
}

QString ReadOut(const ReadOutState& s) {
  const QString unchosen = s.blink ? QStringLiteral("--") : QStringLiteral("  ");
  QString hour = s.startHour >= 0 ? QString::asprintf("%02d", s.startHour) : unchosen;
  QString minute = s.startMinute >= 0 ? QString::asprintf("%02d", s.startMinute) : unchosen;
  // Only one field follows the cursor, the hour first. A hover value below 0 shows "--" whatever
  // the blink phase.
  if (s.hourHover) {
    hour = TwoDigits(s.hoverHour);
  } else if (s.minuteHover) {
    minute = TwoDigits(s.hoverMinute);
  }
  return QStringLiteral("[ %1 : %2 ]").arg(hour, minute);
}

std::string QueryLine(const QDate& date, int hour) {
  if (hour >= 0) return dvrproto::SearchMinutesCommand(date.year(), date.month(), date.day(), hour);
  return dvrproto::SearchHoursCommand(date.year(), date.month(), date.day());
}

}  // namespace search_bars
