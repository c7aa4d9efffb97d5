// The event log: a row and a broadcast for every report whose masks changed,
// and the readers for the event list and the alarm strip's paging.
#include <time.h>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "protocol/dvr_replies.h"
#include "qv_messages.h"
#include "site_text.h"

namespace {

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace

// Prints hours, minutes and seconds, then day, month and year. tm_mon counts from 0 and tm_year
// from 1900, hence the +1 and +1900.
QString QV_cUserDB::EventTimeText(std::time_t t) {
  const std::tm local = LocalTime(t);
  return QString::asprintf("%02d:%02d:%02d %02d.%02d.%04d", local.tm_hour, local.tm_min, local.tm_sec, local.tm_mday,
                           local.tm_mon + 1, local.tm_year + 1900);
}

// A report that repeats all five stored masks ends at the comparison. It gives no broadcast and no
// row.
void QV_cUserDB::OnReceiveReport(QV_cUserInfo* site, const QV_SDVR_REPORT* record, const CancelToken* token) {
  if (!site || !record) return;
  const int masks[5] = {record->alarmInputMask, record->videoLossMask, record->motionMask, record->alarmOutputMask,
                        record->recordingMask};
  QV_sReportChange change{record};
  {
    std::lock_guard lock(site->m_csReport);
    // std::equal compares the five masks in the fixed order alarm input, video loss, motion, alarm
    // output, recording.
    if (std::equal(std::begin(masks), std::end(masks), std::begin(site->m_nLastReport))) return;
    std::copy(std::begin(site->m_nLastReport), std::end(site->m_nLastReport), std::begin(change.previous));
  }
  // No lock is held while the user-interface thread runs the handlers; they
  // get the previous masks with the report (and still find them in the site).
  QVMessage(UM_REPORT_CHANGED, AsWParam(site), AsLParam(&change), token);
  {
    std::lock_guard lock(site->m_csReport);
    // The new masks are stored only after the handlers return. While the message runs, the site
    // still holds the previous masks.
    std::copy(std::begin(masks), std::end(masks), std::begin(site->m_nLastReport));
  }
  // The alarm, vloss, motion, sensor and record columns take masks[0] to masks[4], in that order.
  NoReplyQuery(
      "INSERT INTO Eventlog (str_nID, strName, ViewTime, pbTime, alarm, vloss, motion, sensor, record) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {site->m_strNID, site->m_strName, std::int64_t(record->eventTime), std::int64_t(record->playbackTime),
       std::int64_t(masks[0]), std::int64_t(masks[1]), std::int64_t(masks[2]), std::int64_t(masks[3]),
       std::int64_t(masks[4])});
}

// The caller's tail (its WHERE or ORDER clause) is appended as it is, and its placeholders are
// bound from params. A missing connection or a refused query gives an empty list.
std::vector<QV_sEventRow> QV_cUserDB::GetEventLog(const std::string& tail, const std::vector<SqlValue>& params) {
  std::vector<QV_sEventRow> result;
  auto db = GetConnection();
  if (!db) return result;
  SqlRows rows;
  try {
    rows = db->Query("SELECT ViewTime, strName, motion, vloss, alarm, sensor, record, pbTime, str_nID FROM Eventlog " +
                         tail,
                     params);
  } catch (const SqlError& e) {
    qWarning("site database: event log query refused: %s", e.what());
    return result;
  }
  result.reserve(rows.size());
  for (SqlRow& row : rows) {
    // ViewTime and pbTime, columns 0 and 7, are replaced in place by their text form. Then the row
    // is moved into the result.
    row[0] = EventTimeText(sitetext::ToInt(row[0]));
    row[7] = EventTimeText(sitetext::ToInt(row[7]));
    result.push_back(std::move(row));
  }
  return result;
}

// Rows are checked in the order the tail gives. The first row whose mask is not zero and that is
// not the event shown now replaces *key and *time, and the call returns 1.
int QV_cUserDB::GetEventLog_s(const std::string& tail, const std::vector<SqlValue>& params, QString* key,
                              std::time_t* time, int* flags) {
  auto db = GetConnection();
  if (!db || !key || !time || !flags) return 0;
  SqlRows rows;
  try {
    rows = db->Query("SELECT str_nID, ViewTime, motion, vloss, sensor FROM Eventlog " + tail, params);
  } catch (const SqlError& e) {
    qWarning("site database: event log query refused: %s", e.what());
    return 0;
  }
  const std::tm shown = LocalTime(*time);
  for (const SqlRow& row : rows) {
    const std::time_t t = sitetext::ToInt(row[1]);
    const std::tm local = LocalTime(t);
    // The event shown now: same site, same minute (its seconds are not kept).
    const bool current = row[0] == *key && local.tm_year == shown.tm_year && local.tm_mon == shown.tm_mon &&
                         local.tm_mday == shown.tm_mday && local.tm_hour == shown.tm_hour &&
                         local.tm_min == shown.tm_min;
    if (current) continue;
    // Motion, video loss and sensor masks are ORed together. For example, motion 1, vloss 0 and
    // sensor 4 give 5.
    const int m = sitetext::ToInt(row[2]) | sitetext::ToInt(row[3]) | sitetext::ToInt(row[4]);
    *flags = m;
    if (m != 0) {
      *key = row[0];
      *time = t;
      return 1;
    }
  }
  // No row with a mask: *key and *time are unchanged. *flags holds the last checked row's value
  // (0), or stays untouched when no row was checked.
  return 0;
}
