#include "control_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "thread_name.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPeriod = std::chrono::milliseconds(1);
// Of each period it works this long: a thread that answers at once does a
// little work at each answer, and a scheduler gives one that never works
// more than its due at once.
constexpr auto kWork = std::chrono::microseconds(200);
// How often the followed thread's processors are looked at.
constexpr int kFollowEvery = 10;

constexpr std::int64_t kPeriodNs = std::chrono::nanoseconds(kPeriod).count();

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

ControlThread::ControlThread(pid_t follow) {
  thread_ = std::thread([this, follow] { Run(follow, -1); });
  std::unique_lock lock(lock_);
  changed_.wait(lock, [this] { return ready_; });
}

ControlThread::ControlThread(On pinned) {
  thread_ = std::thread([this, pinned] { Run(0, pinned.processor); });
  std::unique_lock lock(lock_);
  changed_.wait(lock, [this] { return ready_; });
}

ControlThread::~ControlThread() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::int64_t ControlThread::Held() const {
  const std::int64_t now = NowNs(), from = sleepFrom_, asleep = sleeps_ * kPeriodNs;
  const std::int64_t asleepNow = from > 0 ? std::min(now - from, kPeriodNs) : 0;
  return std::max<std::int64_t>(now - start_ - asleep - asleepNow - Ran(), 0);
}

std::int64_t ControlThread::Ran() const {
  timespec cpu{};
  if (clock_gettime(cpuClock_, &cpu) != 0) return 0;
  return std::int64_t(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
}

void ControlThread::Run(pid_t follow, int processor) {
  NameThisThread("judge-control");
  if (processor >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  std::unique_lock lock(lock_);
  pthread_getcpuclockid(pthread_self(), &cpuClock_);
  nice_ = getpriority(PRIO_PROCESS, 0);
  policy_ = sched_getscheduler(0);
  start_ = NowNs() - Ran();
  ready_ = true;
  changed_.notify_all();
  for (int wakes = 0;; ++wakes) {
    const std::int64_t from = NowNs();
    sleepFrom_ = from;
    if (changed_.wait_until(lock, Clock::time_point(std::chrono::nanoseconds(from + kPeriodNs)),
                            [this] { return stop_; }))
      return;
    ++sleeps_;  // first: a look between the two sees the sleep twice, never as held
    sleepFrom_ = 0;
    for (const std::int64_t ran = Ran(); Ran() - ran < std::chrono::nanoseconds(kWork).count();) {
    }
    if (follow <= 0 || wakes % kFollowEvery) continue;
    cpu_set_t theirs, mine;
    if (sched_getaffinity(follow, sizeof theirs, &theirs) != 0 || sched_getaffinity(0, sizeof mine, &mine) != 0)
      continue;
    if (!CPU_EQUAL(&theirs, &mine)) sched_setaffinity(0, sizeof theirs, &theirs);
  }
}
