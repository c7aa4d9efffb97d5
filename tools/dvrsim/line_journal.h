#pragma once
// Every line the DVR received, by connection, for tests to read back. Safe to
// use from any thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim_config.h"

namespace dvrsim {

class LineJournal {
 public:
  // A new connection; returns its number (1, 2, ...).
  int AddConnection();
  // A connection's kind, once its first command shows it; lines it received
  // before (its log-in) count as that kind from then on.
  void SetKind(int connection, ConnectionKind kind);
  void AddLine(int connection, std::string line);

  // Lines as received ("\n" included), oldest first.
  std::vector<std::string> Lines(ConnectionKind kind) const;
  bool WaitForLine(ConnectionKind kind, std::string_view line, std::chrono::milliseconds timeout) const;
  int Connections() const;

 private:
  struct Entry {
    int connection;
    std::string line;
  };
  bool MatchesLocked(const Entry& entry, ConnectionKind kind) const;

  // A simulator left running by hand must not grow without end.
  static constexpr std::size_t kMaxLines = 20000;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<ConnectionKind> kinds_;  // by connection number - 1
  std::deque<Entry> lines_;
};

}  // namespace dvrsim
