#include "reply_deadlines.h"

#include <algorithm>

void ReplyDeadlines::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  timeout_ = timeout;
}

void ReplyDeadlines::Start() {
  std::lock_guard lock(mutex_);
  running_ = true;
  owed_.clear();
}

void ReplyDeadlines::Stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
  owed_.clear();
}

void ReplyDeadlines::Expect(int answer) {
  std::lock_guard lock(mutex_);
  if (running_) owed_.push_back({answer, Clock::now() + timeout_});
}

void ReplyDeadlines::Answered(int answer) {
  std::lock_guard lock(mutex_);
  const auto oldest = std::find_if(owed_.begin(), owed_.end(), [answer](const Owed& o) { return o.answer == answer; });
  if (oldest != owed_.end()) owed_.erase(oldest);
}

ReplyDeadlines::Clock::time_point ReplyDeadlines::EarliestLocked() const {
  // In request order, and earliest first unless the timeout was shortened meanwhile.
  auto earliest = Clock::time_point::max();
  for (const Owed& o : owed_) earliest = std::min(earliest, o.deadline);
  return earliest;
}

ReplyDeadlines::Clock::time_point ReplyDeadlines::Next() const {
  std::lock_guard lock(mutex_);
  return EarliestLocked();
}

ReplyDeadlines::Clock::time_point ReplyDeadlines::ForReplyUnderWay() const {
  std::lock_guard lock(mutex_);
  return std::min(EarliestLocked(), Clock::now() + timeout_);
}
