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

bool ReplyDeadlines::Expect(int answer) {
  std::lock_guard lock(mutex_);
  if (!running_) return false;
  owed_.push_back({answer, Clock::now() + timeout_});
  return true;
}

void ReplyDeadlines::Answered(int answer) {
  std::lock_guard lock(mutex_);
  const auto oldest = std::find_if(owed_.begin(), owed_.end(), [answer](const Owed& o) { return o.answer == answer; });
  if (oldest != owed_.end()) owed_.erase(oldest);
}

ReplyDeadlines::Clock::time_point ReplyDeadlines::Next() const {
  std::lock_guard lock(mutex_);
  return owed_.empty() ? Clock::time_point::max() : owed_.front().deadline;
}

ReplyDeadlines::Clock::time_point ReplyDeadlines::ForReplyUnderWay() const {
  std::lock_guard lock(mutex_);
  const auto fromNow = Clock::now() + timeout_;
  return owed_.empty() ? fromNow : std::min(owed_.front().deadline, fromNow);
}
