#include "event_paging.h"

#include <limits>

#include "sql_database.h"

namespace event_paging {

namespace {

constexpr std::int64_t kAfterEveryRow = std::numeric_limits<std::int64_t>::max();

// The row of the shown event: the one the cursor names, else the newest
// row of its site and second; 0 when the log has none.
std::int64_t RowOf(SqlDatabase& db, const EventCursor& from) {
  if (from.row != 0) return from.row;
  const SqlRows rows = db.Query("SELECT MAX(rowid) FROM Eventlog WHERE str_nID = ? AND ViewTime = ?",
                                {from.key, std::int64_t(from.time)});
  return rows.empty() ? 0 : rows[0][0].toLongLong();
}

}  // namespace

std::optional<PagedEvent> Page(SqlDatabase& db, int direction, const EventCursor& from) {
  if (direction != kOlder && direction != kNewer) return std::nullopt;
  const bool older = direction == kOlder;
  std::int64_t row = 0;
  try {
    row = from.time == 0 ? 0 : RowOf(db, from);
  } catch (const SqlError&) {
    return std::nullopt;
  }
  // An unknown row pages strictly past the shown second, as if it were the
  // first row of it (older) or the last (newer).
  if (row == 0) row = older ? 0 : kAfterEveryRow;
  std::string sql =
      "SELECT rowid, str_nID, ViewTime, motion | vloss | sensor FROM Eventlog "
      "WHERE (motion | vloss | sensor) != 0 ";
  std::vector<SqlValue> params;
  if (!(older && from.time == 0)) {
    sql += older ? "AND (ViewTime < ? OR (ViewTime = ? AND rowid < ?)) "
                 : "AND (ViewTime > ? OR (ViewTime = ? AND rowid > ?)) ";
    params = {std::int64_t(from.time), std::int64_t(from.time), row};
  }
  sql += older ? "ORDER BY ViewTime DESC, rowid DESC LIMIT 1" : "ORDER BY ViewTime ASC, rowid ASC LIMIT 1";
  SqlRows rows;
  try {
    rows = db.Query(sql, params);
  } catch (const SqlError&) {
    return std::nullopt;
  }
  if (rows.empty()) return std::nullopt;
  const SqlRow& r = rows[0];
  return PagedEvent{r[1], std::time_t(r[2].toLongLong()), r[3].toInt(), r[0].toLongLong()};
}

}  // namespace event_paging
