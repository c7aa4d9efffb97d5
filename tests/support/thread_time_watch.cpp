#include "thread_time_watch.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "run_queue_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSamplePeriod = std::chrono::milliseconds(1);
// Samples older than this are dropped: spans asked about are recent.
constexpr auto kKeep = std::chrono::minutes(10);

std::int64_t Ns(Clock::duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }

// The state letter of a thread's stat line (after the name in brackets,
// which may itself hold spaces and brackets); 0 when it cannot be read.
char ThreadState(const std::string& task) {
  std::ifstream stat(task + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

}  // namespace

std::string ThreadSpan::Describe() const {
  const auto ms = [](std::int64_t ns) { return (long long)(ns / 1'000'000); };
  char text[160];
  std::snprintf(text, sizeof text, "%lld ms: ran %lld, slept %lld (the program's); waited %lld, stuck %lld (the machine's)",
                ms(whole), ms(ran), ms(slept), ms(waited), ms(stuck));
  return text;
}

ThreadTimeWatch::ThreadTimeWatch()
    : task_("/proc/self/task/" + std::to_string(::syscall(SYS_gettid))),
      hasCpuClock_(pthread_getcpuclockid(pthread_self(), &cpuClock_) == 0),
      sampler_([this] { SampleStates(); }) {}

ThreadTimeWatch::~ThreadTimeWatch() {
  {
    std::lock_guard lock(stopLock_);
    stop_ = true;
  }
  stopped_.notify_all();
  sampler_.join();
}

ThreadTimes ThreadTimeWatch::Now() const {
  ThreadTimes now;
  now.at = Clock::now();
  if (timespec cpu{}; hasCpuClock_ && clock_gettime(cpuClock_, &cpu) == 0)
    now.ran = std::int64_t(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
  now.waited = std::max<std::int64_t>(RunQueueWait(task_), 0);
  return now;
}

ThreadSpan ThreadTimeWatch::Between(const ThreadTimes& from, const ThreadTimes& to) const {
  ThreadSpan span;
  span.whole = Ns(to.at - from.at);
  span.ran = std::clamp<std::int64_t>(to.ran - from.ran, 0, span.whole);
  span.waited = std::clamp<std::int64_t>(to.waited - from.waited, 0, span.whole - span.ran);
  const std::int64_t off = span.whole - span.ran - span.waited;  // neither running nor waiting
  span.stuck = std::clamp<std::int64_t>(StuckBetween(from.at, to.at), 0, off);
  span.slept = off - span.stuck;
  return span;
}

void ThreadTimeWatch::SampleStates() {
  std::unique_lock stopLock(stopLock_);
  while (!stopped_.wait_for(stopLock, kSamplePeriod, [this] { return stop_; })) {
    const Sample sample{Clock::now(), ThreadState(task_) == 'D', ReadSchedStat(task_).slices};
    std::lock_guard lock(samplesLock_);
    samples_.push_back(sample);
    while (samples_.front().at < sample.at - kKeep) samples_.pop_front();
  }
}

std::int64_t ThreadTimeWatch::StuckBetween(Clock::time_point from, Clock::time_point to) const {
  std::lock_guard lock(samplesLock_);
  auto it = std::lower_bound(samples_.begin(), samples_.end(), from,
                             [](const Sample& s, Clock::time_point t) { return s.at < t; });
  if (it != samples_.begin()) --it;
  std::int64_t stuck2 = 0;  // twice the credit: an interval with D at one end counts half
  for (; it != samples_.end() && std::next(it) != samples_.end() && it->at < to; ++it) {
    const Sample& a = *it;
    const Sample& b = *std::next(it);
    const bool oneSleep = a.stuck && b.stuck && a.slices == b.slices;
    const int weight = oneSleep ? 2 : (a.stuck || b.stuck) ? 1 : 0;
    const std::int64_t overlap = Ns(std::min(b.at, to) - std::max(a.at, from));
    if (weight > 0 && overlap > 0) stuck2 += weight * overlap;
  }
  return stuck2 / 2;
}
