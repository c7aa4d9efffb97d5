/*
 * Records each connection's kind and the lines received on it, under one mutex, for other threads
 * to read or wait on. A connection ID is its 1-based position in kinds_. Both SetKind and AddLine
 * notify, so a waiting WaitForLine checks again after either change.
 */
#include "line_journal.h"

#include <algorithm>

namespace dvrsim {

int LineJournal::AddConnection() {
  std::lock_guard lock(mutex_);
  kinds_.push_back(ConnectionKind::Unknown);
  return int(kinds_.size());
}

void LineJournal::SetKind(int connection, ConnectionKind kind) {
  {
    std::lock_guard lock(mutex_);
    // An ID that AddConnection never handed out is ignored.
    if (connection < 1 || connection > int(kinds_.size())) return;
    kinds_[std::size_t(connection - 1)] = kind;
  }
  changed_.notify_all();
}

void LineJournal::AddLine(int connection, std::string line) {
  {
    std::lock_guard lock(mutex_);
    // Past kMaxLines the oldest line is dropped, so a wait for a line that has been pushed out can
    // time out.
    if (lines_.size() == kMaxLines) lines_.pop_front();
    lines_.push_back({connection, std::move(line)});
  }
  changed_.notify_all();
}

bool LineJournal::MatchesLocked(const Entry& entry, ConnectionKind kind) const {
  return kind == ConnectionKind::Any || kinds_[std::size_t(entry.connection - 1)] == kind;
}

std::vector<std::string> LineJournal::Lines(ConnectionKind kind) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  for (const Entry& entry : lines_)
    if (MatchesLocked(entry, kind)) lines.push_back(entry.line);
  return lines;
}

bool LineJournal::WaitForLine(ConnectionKind kind, std::string_view line, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate runs on every wakeup, so a line logged before its connection's kind was set
  // starts to match once SetKind notifies.
  return changed_.wait_for(lock, timeout, [&] {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Entry& entry) { return entry.line == line && MatchesLocked(entry, kind); });
  });
}

int LineJournal::Connections() const {
  std::lock_guard lock(mutex_);
  return int(kinds_.size());
}

}  // namespace dvrsim
