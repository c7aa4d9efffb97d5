#pragma once
// Paging through the event log from the event the alarm strip shows: the
// next older or newer logged event whose motion, video-loss or alarm-output
// mask is set. Events are ordered by their time and then by their row, so
// several events of one second (of one DVR or many) are each reached, and
// rows without a set mask are skipped however many there are.
#include <QString>
#include <cstdint>
#include <ctime>
#include <optional>

class SqlDatabase;

// Where paging stands: the shown event's site key and time and, when known,
// its row (0: unknown; the newest row of that site and time is taken, and
// failing that the paging moves strictly past that second).
struct EventCursor {
  QString key;
  std::time_t time = 0;  // 0: no event shown
  std::int64_t row = 0;
};

struct PagedEvent {
  QString key;
  std::time_t time = 0;
  int mask = 0;  // motion | video loss | alarm output
  std::int64_t row = 0;
};

namespace event_paging {

enum Direction { kOlder = 1, kNewer = 2 };

// The event after `from` in `direction`; nothing when there is none, the
// direction is neither, or the database refuses. With no event shown, older
// means the newest event and newer the oldest.
std::optional<PagedEvent> Page(SqlDatabase& db, int direction, const EventCursor& from);

}  // namespace event_paging
