#pragma once
// The replies a connection is owed, each with the absolute deadline its
// request set, and matched to the requests they answer: a request names the
// kind of reply that answers it (a key of the connection's protocol: the
// reply's opcode, or what a search reply carries), and a reply answers the
// oldest request owed its kind. A reply nobody asked for answers nothing, so
// it never uses up a request's deadline. Bytes trickling in do not move a
// deadline, and a reply counts as come only once it is whole.
//
// A request is noted before it goes out (any thread), so its answer can
// never be read first; the connection's reader notes each reply it has read.
#include <chrono>
#include <deque>
#include <mutex>

#include "dvr_deadlines.h"

class ReplyDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  // How long each request noted from now on may take (dvrdeadline::kReply
  // unless set).
  void SetTimeout(std::chrono::milliseconds timeout);
  // A new session: nothing owed.
  void Start();
  // The session ended: nothing owed, and requests are no longer noted.
  void Stop();
  // A request answered by a reply of kind `answer` is about to go out (not
  // noted while no session runs).
  void Expect(int answer);
  // A reply of kind `answer` has come whole: the oldest request it answers
  // is answered (nothing when none is owed one).
  void Answered(int answer);
  // The earliest deadline of an owed reply; Clock::time_point::max() when none is owed.
  Clock::time_point Next() const;
  // The deadline of a reply whose first bytes are here, whichever request it
  // answers: the earliest owed one's, or for one nobody asked for, a timeout
  // from now.
  Clock::time_point ForReplyUnderWay() const;

 private:
  struct Owed {
    int answer;
    Clock::time_point deadline;
  };

  Clock::time_point EarliestLocked() const;  // max() when nothing is owed

  mutable std::mutex mutex_;
  bool running_ = false;
  std::chrono::milliseconds timeout_{dvrdeadline::kReply};
  std::deque<Owed> owed_;  // in request order
};
