#include "thread_time_watch.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "run_queue_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSamplePeriod = std::chrono::milliseconds(1);
// Stretches of uninterruptible sleep kept; the oldest go first. Spans asked
// about are recent.
constexpr std::size_t kStuckStretches = 8192;

std::int64_t Ns(Clock::duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }

}  // namespace

std::string ThreadSpan::Describe() const {
  const auto ms = [](std::int64_t ns) { return (long long)(ns / 1'000'000); };
  char text[160];
  std::snprintf(text, sizeof text, "%lld ms: ran %lld, slept %lld (the program's); waited %lld, stuck %lld (the machine's)",
                ms(whole), ms(ran), ms(slept), ms(waited), ms(stuck));
  return text;
}

ThreadTimeWatch::ThreadTimeWatch()
    : hasCpuClock_(pthread_getcpuclockid(pthread_self(), &cpuClock_) == 0),
      files_("/proc/thread-self"),
      stuck_(kStuckStretches),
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
  if (SchedLook look; files_.Read(look)) now.waited = look.waited;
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

std::optional<ThreadTimeWatch::Sample> ThreadTimeWatch::TakeSample() const {
  SchedLook look;
  if (!files_.Read(look)) return {};
  return Sample{Clock::now(), look.state == 'D', look.slices};
}

void ThreadTimeWatch::SampleStates() {
  std::optional<Sample> last = TakeSample();
  if (!last) return;  // the kernel does not tell: every span is the program's
  std::unique_lock stopLock(stopLock_);
  while (!stopped_.wait_for(stopLock, kSamplePeriod, [this] { return stop_; })) {
    const std::optional<Sample> now = TakeSample();
    if (!now) return;
    Credit(*last, *now);
    last = now;
  }
}

// Two D samples with no processor between them were one sleep: whole; D at
// one end: half. A stretch that goes on the last one at the same weight
// lengthens it.
void ThreadTimeWatch::Credit(const Sample& from, const Sample& to) {
  const bool oneSleep = from.stuck && to.stuck && from.slices == to.slices;
  const int weight = oneSleep ? 2 : (from.stuck || to.stuck) ? 1 : 0;
  if (weight == 0) return;
  std::lock_guard lock(stuckLock_);
  if (stuckCount_ > 0) {
    StuckStretch& last = stuck_[(stuckNext_ + kStuckStretches - 1) % kStuckStretches];
    if (last.to == from.at && last.weight == weight) {
      last.to = to.at;
      return;
    }
  }
  stuck_[stuckNext_] = {from.at, to.at, weight};
  stuckNext_ = (stuckNext_ + 1) % kStuckStretches;
  stuckCount_ = std::min(stuckCount_ + 1, kStuckStretches);
}

std::int64_t ThreadTimeWatch::StuckBetween(Clock::time_point from, Clock::time_point to) const {
  std::lock_guard lock(stuckLock_);
  std::int64_t stuck2 = 0;  // twice the credit: a half stretch counts once
  for (std::size_t i = 0; i < stuckCount_; ++i) {
    const StuckStretch& s = stuck_[i];
    const std::int64_t overlap = Ns(std::min(s.to, to) - std::max(s.from, from));
    if (overlap > 0) stuck2 += s.weight * overlap;
  }
  return stuck2 / 2;
}
