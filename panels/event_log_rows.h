#pragma once
// The event log as the event manager lists it: typed rows, the search's day
// bounds and DVR filter, and the cells and colour of a row.
#include <QColor>
#include <QString>
#include <cstdint>
#include <ctime>
#include <deque>
#include <vector>

#include "protocol/dvr_replies.h"

// One row of the event log. Masks as stored (alarm input is the "Sensor"
// column, alarm output "Control"); bit i is channel i + 1.
struct EventLogRow {
  std::time_t viewTime = 0;  // event time, checked (EventTimeOrZero)
  std::time_t pbTime = 0;    // recording to play for the event, checked
  QString name;              // the DVR's name
  QString key;               // the DVR's database key (str_nID)
  std::uint32_t motion = 0, videoLoss = 0, alarmInput = 0, alarmOutput = 0, recording = 0;

  bool operator==(const EventLogRow&) const = default;
};
using EventLogRows = std::deque<EventLogRow>;  // newest first

// A stored or reported time the program can show: 0 .. 2^31-1 seconds since
// 1970. Anything else (a garbled row, a DVR's negative time) reads as 0.
std::time_t EventTimeOrZero(std::int64_t seconds);

// The row a report of a DVR makes (times widened from the DVR's 32 bits).
EventLogRow RowFromReport(const QV_SDVR_REPORT& report, const QString& name, const QString& key);

// The event record (a report with only its times and masks) of a row.
QV_SDVR_REPORT RecordFromRow(const EventLogRow& row);

// What a search asks for: events from 00:00:00 of the first day to 23:59:59
// of the last day (local time, both included), of every DVR or of the DVR
// whose name equals dvrName without regard to the case of A-Z.
struct EventLogFilter {
  std::time_t from = 0;
  std::time_t to = 0;
  QString dvrName;  // empty: every DVR

  bool Matches(const EventLogRow& row) const;
};

// 00:00:00 of first and 23:59:59 of last in local time (daylight saving
// decided for each day itself).
EventLogFilter DayRangeFilter(int firstYear, int firstMonth, int firstDay, int lastYear, int lastMonth, int lastDay,
                              const QString& dvrName);

// The nine cells of the list: time, DVR name, motion, video loss, alarm
// input, alarm output, recording, playback time, DVR key.
inline constexpr int kEventLogColumns = 9;
QString EventLogCell(const EventLogRow& row, int column);

// The row's background: motion over video loss over alarm input, else white.
QColor EventRowColour(const EventLogRow& row);

// After a search: the live rows that reached the list while it ran go back
// on top of its result, in the order they arrived. A live row that the
// result already holds (the search read it after the report was written) is
// not added twice.
void MergeLiveRows(EventLogRows& result, const std::vector<EventLogRow>& live);
