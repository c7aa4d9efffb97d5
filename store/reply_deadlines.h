#pragma once
// The replies a connection is owed, each with the absolute deadline its
// request set, and matched to the requests they answer: a request names the
// kind of reply that answers it (a key of the connection's own: the reply's
// opcode, what a search reply carries, or a step of the log-in), and a reply
// answers the oldest request owed its kind. A reply nobody asked for
// answers nothing, so it never uses up a request's deadline. Bytes trickling
// in do not move a deadline, and a reply counts as come only once it is
// whole: from its first bytes it must be whole by the deadline of the
// earliest owed request, or, when that is later or none is owed, by a
// reply's time-out from its first byte.
//
// One wait it keeps is not a reply: the DVR acknowledges an upload once it
// has applied the change, which may take it longer than an answer to a
// question, so an acknowledgement has a deadline of its own
// (dvrdeadline::kUploadAck), and one that does not come is told apart from
// a reply that does not (Due::awaited).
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
  // What a deadline waits for.
  enum class Awaited { kReply, kAcknowledgement };
  struct Due {
    Clock::time_point deadline = Clock::time_point::max();  // max(): nothing is owed
    Awaited awaited = Awaited::kReply;
  };

  // How long each request noted from now on may take until what it awaits
  // has come (dvrdeadline::kReply for a reply, kUploadAck for an
  // acknowledgement, unless set).
  void SetTimeout(Awaited awaited, std::chrono::milliseconds timeout);
  // A new session: nothing owed.
  void Start();
  // The session ended: nothing owed, and requests are no longer noted.
  void Stop();
  // A request answered by a reply of kind `answer` is about to go out (not
  // noted while no session runs).
  void Expect(int answer, Awaited awaited = Awaited::kReply);
  // The first bytes of a reply are here: until it has come whole (Answered)
  // it is due by its deadline.
  void ReplyBegun();
  // A reply of kind `answer` has come whole: the oldest request it answers
  // is answered (nothing when none is owed one).
  void Answered(int answer);
  // The earliest deadline: that of the reply under way or of an owed one.
  Due Next() const;

 private:
  struct Owed {
    int answer;
    Due due;
  };

  Due EarliestOwedLocked() const;

  mutable std::mutex mutex_;
  bool running_ = false;
  std::chrono::milliseconds replyTimeout_{dvrdeadline::kReply};
  std::chrono::milliseconds acknowledgementTimeout_{dvrdeadline::kUploadAck};
  std::deque<Owed> owed_;  // in request order
  Due underWay_;           // of the reply whose first bytes are here
};
