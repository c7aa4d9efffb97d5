// What a connection is owed: the deadline that runs is the earliest, each
// absolute from its request, and says whether a reply or an acknowledgement
// is overdue; a reply under way is due from its first byte at the latest,
// until it has come whole.
#include "reply_deadlines.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Awaited = ReplyDeadlines::Awaited;
using Clock = ReplyDeadlines::Clock;

constexpr int kConfig = 34;
constexpr int kUpload = 104;

// Whether due is what was awaited, timeout after a moment between before and after.
void ExpectDue(const ReplyDeadlines::Due& due, Awaited awaited, Clock::time_point before,
               std::chrono::milliseconds timeout, Clock::time_point after) {
  EXPECT_EQ(due.awaited, awaited);
  EXPECT_GE(due.deadline, before + timeout);
  EXPECT_LE(due.deadline, after + timeout);
}

TEST(ReplyDeadlines, TheEarliestOwedDeadlineRunsAndSaysWhatItAwaits) {
  ReplyDeadlines owed;
  owed.SetTimeout(Awaited::kReply, 1s);
  owed.SetTimeout(Awaited::kAcknowledgement, 5s);
  owed.Start();
  EXPECT_EQ(owed.Next().deadline, Clock::time_point::max()) << "nothing owed";

  const auto uploaded = Clock::now();
  owed.Expect(kUpload, Awaited::kAcknowledgement);
  const auto asked = Clock::now();
  owed.Expect(kConfig);
  const auto askedEnd = Clock::now();
  ExpectDue(owed.Next(), Awaited::kReply, asked, 1s, askedEnd);  // asked later, due first

  owed.Answered(kConfig);
  ExpectDue(owed.Next(), Awaited::kAcknowledgement, uploaded, 5s, asked);

  // An acknowledgement begins to come: due as a reply from its first byte,
  // which is sooner than its own deadline.
  const auto begun = Clock::now();
  owed.ReplyBegun();
  ExpectDue(owed.Next(), Awaited::kReply, begun, 1s, Clock::now());
  owed.Answered(kUpload);
  EXPECT_EQ(owed.Next().deadline, Clock::time_point::max()) << "the acknowledgement came whole";

  owed.Stop();
  owed.Expect(kConfig);
  EXPECT_EQ(owed.Next().deadline, Clock::time_point::max()) << "no session, nothing noted";
}

}  // namespace
