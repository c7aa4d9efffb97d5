/*
 * Keeps, under one mutex, the deadlines by which a connection's owed replies and acknowledgements
 * must arrive, plus the deadline of a reply whose first bytes are already here. Expect queues an
 * entry only while a session runs. Answered clears the under-way deadline and removes the oldest
 * entry of its kind. Next returns whichever of the under-way and earliest owed deadlines comes
 * first, with max() meaning nothing is due. Start and Stop both empty everything.
 */
#include "reply_deadlines.h"

#include <algorithm>

void ReplyDeadlines::SetTimeout(Awaited awaited, std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  (awaited == Awaited::kReply ? replyTimeout_ : acknowledgementTimeout_) = timeout;
}

void ReplyDeadlines::Start() {
  std::lock_guard lock(mutex_);
  running_ = true;
  owed_.clear();
  underWay_ = {};
}

void ReplyDeadlines::Stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
  owed_.clear();
  underWay_ = {};
}

void ReplyDeadlines::Expect(int answer, Awaited awaited) {
  std::lock_guard lock(mutex_);
  const auto timeout = awaited == Awaited::kReply ? replyTimeout_ : acknowledgementTimeout_;
  if (running_) owed_.push_back({answer, {Clock::now() + timeout, awaited}});
}

void ReplyDeadlines::ReplyBegun() {
  std::lock_guard lock(mutex_);
  const Due unasked{Clock::now() + replyTimeout_, Awaited::kReply};
  const Due earliest = EarliestOwedLocked();
  // With a request owed by now+2s and a 5 s reply time-out, the reply must finish within 2 s. With
  // nothing owed, earliest is max(), so the 5 s from now applies.
  underWay_ = earliest.deadline <= unasked.deadline ? earliest : unasked;
}

void ReplyDeadlines::Answered(int answer) {
  std::lock_guard lock(mutex_);
  underWay_ = {};
  const auto oldest = std::find_if(owed_.begin(), owed_.end(), [answer](const Owed& o) { return o.answer == answer; });
  if (oldest != owed_.end()) owed_.erase(oldest);
}

ReplyDeadlines::Due ReplyDeadlines::EarliestOwedLocked() const {
  // In request order, and earliest first unless a time-out was shortened
  // meanwhile or an acknowledgement is owed before a reply.
  Due earliest;
  for (const Owed& o : owed_)
    if (o.due.deadline < earliest.deadline) earliest = o.due;
  return earliest;
}

ReplyDeadlines::Due ReplyDeadlines::Next() const {
  std::lock_guard lock(mutex_);
  const Due owed = EarliestOwedLocked();
  // On a tie, the under-way deadline is returned.
  return underWay_.deadline <= owed.deadline ? underWay_ : owed;
}
