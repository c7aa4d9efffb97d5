#include "thread_time_watch.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSamplePeriod = std::chrono::milliseconds(1);
// A reading of a thread's counters takes well under this, unless held.
constexpr auto kQuickRead = std::chrono::milliseconds(2);
constexpr int kReadPasses = 5;
// Stretches of the kinds of sleep kept; the oldest go first. Spans asked
// about are recent.
constexpr std::size_t kStretches = 8192;

std::int64_t Ns(Clock::duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }

std::int64_t CpuNs(clockid_t clock) {
  timespec cpu{};
  if (clock_gettime(clock, &cpu) != 0) return 0;
  return std::int64_t(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
}

}  // namespace

std::string ThreadSpan::Describe() const {
  const auto ms = [](std::int64_t ns) { return (long long)(ns / 1'000'000); };
  char text[512];
  std::snprintf(text, sizeof text,
                "%lld ms: ran %lld, slept %lld, in its own uninterruptible calls %lld; kept off a processor %lld and "
                "idle %lld, of it the machine's %lld (the control was held %lld, the program's other threads crowded "
                "it %lld); stuck %lld (the machine's)",
                ms(whole), ms(ran), ms(slept), ms(ownStuck), ms(waited), ms(idle), ms(heldBack), ms(controlHeld),
                ms(crowding), ms(stuck));
  return text;
}

ThreadTimeWatch::ThreadTimeWatch()
    : tid_(::gettid()),
      hasCpuClock_(pthread_getcpuclockid(pthread_self(), &cpuClock_) == 0),
      files_("/proc/thread-self"),
      control_(tid_),
      stretches_(kStretches),
      sampler_([this] { SampleStates(); }) {
  pthread_getcpuclockid(sampler_.native_handle(), &samplerClock_);
}

ThreadTimeWatch::~ThreadTimeWatch() {
  {
    std::lock_guard lock(stopLock_);
    stop_ = true;
  }
  stopped_.notify_all();
  sampler_.join();
}

// The counters are read one after the other: a hold between two readings
// (the thread held back, or the whole process stopped) would set them at
// different moments, so they are read again until one pass was quick.
ThreadTimes ThreadTimeWatch::Now() const {
  ThreadTimes now;
  for (int pass = 0; pass < kReadPasses; ++pass) {
    const Clock::time_point from = Clock::now();
    if (hasCpuClock_) now.ran = CpuNs(cpuClock_);
    if (SchedLook look; files_.Read(look)) now.waited = look.waited;
    now.controlHeld = control_.Held();
    now.othersRan = std::max<std::int64_t>(
        0, CpuNs(CLOCK_PROCESS_CPUTIME_ID) - now.ran - control_.Ran() - CpuNs(samplerClock_));
    if (cpu_set_t cpus; sched_getaffinity(tid_, sizeof cpus, &cpus) == 0)
      now.processors = std::max(1, CPU_COUNT(&cpus));
    now.at = Clock::now();
    if (now.at - from < kQuickRead) break;
  }
  return now;
}

ThreadSpan ThreadTimeWatch::Between(const ThreadTimes& from, const ThreadTimes& to) const {
  ThreadSpan span;
  span.whole = Ns(to.at - from.at);
  span.ran = std::clamp<std::int64_t>(to.ran - from.ran, 0, span.whole);
  span.waited = std::clamp<std::int64_t>(to.waited - from.waited, 0, span.whole - span.ran);
  std::int64_t off = span.whole - span.ran - span.waited;  // neither running nor waiting
  const Credits credited = CreditedBetween(from.at, to.at);
  const auto take = [&](Kind kind) {
    const std::int64_t part = std::clamp<std::int64_t>(credited[kind], 0, off);
    off -= part;
    return part;
  };
  span.waited += take(kReady);
  span.stuck = take(kMachineStuck);
  span.ownStuck = take(kOwnStuck);
  span.idle = take(kIdle);
  span.slept = off;
  span.controlHeld = std::max<std::int64_t>(0, to.controlHeld - from.controlHeld);

  span.crowding = std::max<std::int64_t>(0, to.othersRan - from.othersRan) / std::max(1, to.processors);
  const std::int64_t heldOrIdle = span.waited + span.idle;
  span.heldBack = std::clamp<std::int64_t>(std::min(heldOrIdle, span.controlHeld) - span.crowding, 0, heldOrIdle);
  return span;
}

std::optional<ThreadTimeWatch::Sample> ThreadTimeWatch::TakeSample() const {
  SchedLook look;
  if (!files_.Read(look)) return {};
  const Kind kind = look.state == 'R' ? kReady
                    : look.state == 'D' ? (look.OwnUninterruptibleWait() ? kOwnStuck : kMachineStuck)
                    : look.Idle()       ? kIdle
                                        : kOther;
  return Sample{Clock::now(), kind, look.slices, hasCpuClock_ ? CpuNs(cpuClock_) : look.ran};
}

void ThreadTimeWatch::SampleStates() {
  // On every processor: a crowd on the watched thread's must not thin its samples.
  cpu_set_t all;
  CPU_ZERO(&all);
  for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN) && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &all);
  sched_setaffinity(0, sizeof all, &all);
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

// Two samples of one kind with no processor between them were one sleep:
// whole to it; a kind at one end only: half to it. Ready to run is credited
// only whole: ready, or ready at one end and idle at the other (the two the
// control's hold may excuse), with so little processor time between that it
// was kept off one, or idle, for the interval (a sleep between would have
// been sampled, unless the sampler itself was held as long: then the machine
// held threads, and only as far as the control was held does it count).
void ThreadTimeWatch::Credit(const Sample& from, const Sample& to) {
  const auto excusable = [](Kind k) { return k == kReady || k == kIdle; };
  if ((from.kind == kReady || to.kind == kReady) && excusable(from.kind) && excusable(to.kind)) {
    if (2 * (to.ran - from.ran) < Ns(to.at - from.at))
      AddStretch({from.at, to.at, 2, from.kind == to.kind ? kReady : kIdle});
    return;
  }
  if (from.kind == to.kind && from.slices == to.slices) {
    if (from.kind != kOther) AddStretch({from.at, to.at, 2, from.kind});
    return;
  }
  for (Kind end : {from.kind, to.kind})
    if (end != kOther && end != kReady) AddStretch({from.at, to.at, 1, end});
}

// A stretch that goes on the last one at the same weight and kind lengthens it.
void ThreadTimeWatch::AddStretch(const Stretch& stretch) {
  std::lock_guard lock(stretchLock_);
  if (stretchCount_ > 0) {
    Stretch& last = stretches_[(stretchNext_ + kStretches - 1) % kStretches];
    if (last.to == stretch.from && last.weight == stretch.weight && last.kind == stretch.kind) {
      last.to = stretch.to;
      return;
    }
  }
  stretches_[stretchNext_] = stretch;
  stretchNext_ = (stretchNext_ + 1) % kStretches;
  stretchCount_ = std::min(stretchCount_ + 1, kStretches);
}

ThreadTimeWatch::Credits ThreadTimeWatch::CreditedBetween(Clock::time_point from, Clock::time_point to) const {
  std::lock_guard lock(stretchLock_);
  Credits twice{};  // twice the credit: a half stretch counts once
  for (std::size_t i = 0; i < stretchCount_; ++i) {
    const Stretch& s = stretches_[i];
    const std::int64_t overlap = Ns(std::min(s.to, to) - std::max(s.from, from));
    if (overlap > 0) twice[s.kind] += s.weight * overlap;
  }
  for (auto& credit : twice) credit /= 2;
  return twice;
}
