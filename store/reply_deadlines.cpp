#include "reply_deadlines.h"

#include <algorithm>

void ReplyDeadlines::Start(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  running_ = true;
  timeout_ = timeout;
  owed_.clear();
}

void ReplyDeadlines::Stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
  owed_.clear();
}

bool ReplyDeadlines::Expect() {
  std::lock_guard lock(mutex_);
  if (!running_) return false;
  owed_.push_back(Clock::now() + timeout_);
  return true;
}

void ReplyDeadlines::Withdraw() {
  std::lock_guard lock(mutex_);
  if (!owed_.empty()) owed_.pop_back();
}

void ReplyDeadlines::Answered() {
  std::lock_guard lock(mutex_);
  if (!owed_.empty()) owed_.pop_front();
}

ReplyDeadlines::Clock::time_point ReplyDeadlines::Next() const {
  std::lock_guard lock(mutex_);
  return owed_.empty() ? Clock::time_point::max() : owed_.front();
}

ReplyDeadlines::Clock::time_point ReplyDeadlines::ForReplyUnderWay() const {
  std::lock_guard lock(mutex_);
  const auto fromNow = Clock::now() + timeout_;
  return owed_.empty() ? fromNow : std::min(owed_.front(), fromNow);
}
