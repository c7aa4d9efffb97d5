/*
 * Converts DVR reports to event-log rows and rows back to records, filters rows by a local day
 * range and a DVR name, gives each row's nine cell texts and its colour, and merges live rows into
 * a search result. Times pass through EventTimeOrZero on the way in, so the filter and the cells
 * see 0 for any time out of range. The merge binary-searches the result, so it depends on the
 * result being sorted newest first by viewTime.
 */
#include "event_log_rows.h"

#include <algorithm>
#include <limits>

#include "QV_cUserDB.h"
#include "color_ref.h"
#include "site_text.h"

namespace {

// The list shows the channels of the largest DVR kind.
constexpr std::uint32_t kShownChannels = (1u << dvrproto::kMaxChannels) - 1;

// mktime builds the time from local calendar fields, and tm_isdst of -1 lets it decide daylight
// saving for that date itself. It also normalises fields out of range, so day 32 of month 1
// becomes 1 February.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace

// Example: -5 and 2^31 both give 0, while 1000 stays 1000. The upper bound keeps every kept time
// within a signed 32-bit value.
std::time_t EventTimeOrZero(std::int64_t seconds) {
  return seconds >= 0 && seconds <= std::numeric_limits<std::int32_t>::max() ? std::time_t(seconds) : 0;
}

EventLogRow RowFromReport(const QV_SDVR_REPORT& report, const QString& name, const QString& key) {
  EventLogRow row;
  row.viewTime = EventTimeOrZero(report.eventTime);
  row.pbTime = EventTimeOrZero(report.playbackTime);
  row.name = name;
  row.key = key;
  // The signed masks convert bit for bit, so a negative mask keeps bit 31 as channel 32.
  row.motion = std::uint32_t(report.motionMask);
  row.videoLoss = std::uint32_t(report.videoLossMask);
  row.alarmInput = std::uint32_t(report.alarmInputMask);
  row.alarmOutput = std::uint32_t(report.alarmOutputMask);
  row.recording = std::uint32_t(report.recordingMask);
  return row;
}

// Only the five masks are copied back; no time is taken from the row.
QV_SDVR_REPORT RecordFromRow(const EventLogRow& row) {
  QV_SDVR_REPORT record;
  record.motionMask = std::int32_t(row.motion);
  record.videoLossMask = std::int32_t(row.videoLoss);
  record.alarmInputMask = std::int32_t(row.alarmInput);
  record.alarmOutputMask = std::int32_t(row.alarmOutput);
  record.recordingMask = std::int32_t(row.recording);
  return record;
}

// Both bounds are included, so a row at exactly 23:59:59 of the last day matches. A row whose time
// was clamped to 0 matches only a filter that starts at 0.
bool EventLogFilter::Matches(const EventLogRow& row) const {
  if (!dvrName.isEmpty() && !sitetext::SameNoCase(row.name, dvrName)) return false;
  return row.viewTime >= from && row.viewTime <= to;
}

EventLogFilter DayRangeFilter(int firstYear, int firstMonth, int firstDay, int lastYear, int lastMonth, int lastDay,
                              const QString& dvrName) {
  return {LocalTime(firstYear, firstMonth, firstDay, 0, 0, 0), LocalTime(lastYear, lastMonth, lastDay, 23, 59, 59),
          dvrName};
}

QString EventLogCell(const EventLogRow& row, int column) {
  switch (column) {
    case 0: return QV_cUserDB::EventTimeText(row.viewTime);
    case 1: return row.name;
    case 2: return QString::number(row.motion);
    case 3: return QString::number(row.videoLoss);
    case 4: return QString::number(row.alarmInput);
    case 5: return QString::number(row.alarmOutput);
    case 6: return QString::number(row.recording);
    case 7: return QV_cUserDB::EventTimeText(row.pbTime);
    case 8: return row.key;
    default: return {};
  }
}

QColor EventRowColour(const EventLogRow& row) {
  // Each later test overwrites the colour, which gives motion priority over video loss and video
  // loss over alarm input. Mask bits outside kShownChannels never colour a row.
  COLORREF colour = 0xFFFFFF;
  if (row.alarmInput & kShownChannels) colour = 0x00FFFF;  // yellow
  if (row.videoLoss & kShownChannels) colour = 0x0080FF;   // orange
  if (row.motion & kShownChannels) colour = 0x8080FF;      // light red
  return ToQColor(colour);
}

void MergeLiveRows(EventLogRows& result, const std::vector<EventLogRow>& live) {
  if (live.empty()) return;
  // The result is newest first, so rows of one time lie together.
  const auto newerFirst = [](const EventLogRow& a, const EventLogRow& b) { return a.viewTime > b.viewTime; };
  // Each live row claims at most one unclaimed equal result row. Two identical live rows therefore
  // need two identical result rows before neither of them is added.
  std::vector<bool> taken(result.size(), false);
  std::vector<const EventLogRow*> missing;
  for (const EventLogRow& row : live) {
    // The newerFirst comparator makes equal_range return the run of rows with the same viewTime,
    // and only that run is compared field by field.
    auto [first, last] = std::equal_range(result.begin(), result.end(), row, newerFirst);
    bool found = false;
    for (auto it = first; it != last && !found; ++it) {
      const std::size_t i = std::size_t(it - result.begin());
      if (!taken[i] && *it == row) found = taken[i] = true;
    }
    if (!found) missing.push_back(&row);
  }
  // Rows are added only after matching ends, so the indexes in taken stay in line with result.
  // push_front puts each missing row above the one before it, so the last missing row ends on top.
  for (const EventLogRow* row : missing) result.push_front(*row);
}
