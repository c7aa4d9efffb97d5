#pragma once
// The replies a connection is owed, oldest first, each with the absolute
// deadline its request set: bytes trickling in do not move it, and a reply
// counts as come only once it is whole. A request is noted before it goes
// out (any thread), so its answer can never be read first; the connection's
// worker notes each answer it has read.
#include <chrono>
#include <deque>
#include <mutex>

class ReplyDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  // A new session: nothing owed, each request from now on may take timeout.
  void Start(std::chrono::milliseconds timeout);
  // The session ended: nothing owed, and requests are no longer noted.
  void Stop();
  // A request is about to go out; false when no session runs (not noted).
  bool Expect();
  // The noted request did not go out after all.
  void Withdraw();
  // The oldest owed reply has come whole (nothing when none is owed).
  void Answered();
  // The oldest owed reply's deadline; Clock::time_point::max() when none is owed.
  Clock::time_point Next() const;
  // The deadline of a reply whose first bytes are here: its request's, or
  // for one nobody asked for, a timeout from now.
  Clock::time_point ForReplyUnderWay() const;

 private:
  mutable std::mutex mutex_;
  bool running_ = false;
  std::chrono::milliseconds timeout_{0};
  std::deque<Clock::time_point> owed_;
};
