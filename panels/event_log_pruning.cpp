/*
 * Computes a local-midnight cut-off and deletes the event rows older than it.
 */
#include "event_log_pruning.h"

#include "QV_cUserDB.h"

std::time_t PruneCutoff(std::time_t now, int months) {
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  day.tm_mon -= months;
  // Borrows years for negative months: January minus 3 gives -3, then 9 (October) of the year
  // before.
  while (day.tm_mon < 0) {
    day.tm_mon += 12;
    day.tm_year -= 1;
  }
  day.tm_isdst = -1;
  return std::mktime(&day);
}

bool DeleteEventsBefore(std::time_t cutoff) {
  return QV_cUserDB::NoReplyQuery_c("DELETE FROM Eventlog WHERE ViewTime < ?", {std::int64_t(cutoff)});
}
