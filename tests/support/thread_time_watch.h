#pragma once
// What one thread did with its time, told apart as a judge of
// responsiveness needs it. Over a span the thread was
//  - running its own work (its CPU clock): the program's;
//  - asleep on a lock, a join or a read (S): the program's, which chose to
//    wait there;
//  - in uninterruptible sleep (D) for a wait it started (a child it forked,
//    a file it syncs): the program's;
//  - in uninterruptible sleep for the memory system (a fault, a call on the
//    process's memory map): the machine's;
//  - ready to run but kept off a processor (the run-queue wait of its
//    schedstat), or idle in its event loop or a timed sleep (which a busy
//    machine ends late): the machine's only as far as a control thread of
//    the test's own, on the same processors and at the priority the test
//    gave, was also kept from running over the same span, less the
//    processor time the program's other threads took meanwhile (their
//    crowding, shared over the thread's processors). The rest is the
//    program's: its own work crowded out by the fair share of a thread that
//    keeps running, its own threads, or a poorer priority it chose.
// The kernel counts the running exactly, and the run-queue wait but for some
// wake-ups. It keeps no count of the kinds of sleep, so a sampling thread
// reads the thread's state and system call about every millisecond: an
// interval between two samples of one kind in which the thread never got a
// processor counts whole to it; an interval with the kind at one end only
// counts half; an interval ready to run at both ends, not put on a processor
// in between, is run-queue wait the kernel may not have counted. What the
// samples credit is never more than the time the thread was neither running
// nor counted waiting. The sampler allocates nothing and touches no new memory while it
// samples: a thread stalled on the process's memory map (a page fault behind
// a large unmapping) would otherwise stall it too, and the stall would go
// unseen. Where the kernel tells nothing, the whole span is the program's.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control_thread.h"
#include "run_queue_wait.h"

// A thread's counters at one moment.
struct ThreadTimes {
  std::chrono::steady_clock::time_point at;
  std::int64_t ran = 0;            // ns on a processor
  std::int64_t waited = 0;         // ns ready to run, waiting for a processor
  std::int64_t controlHeld = 0;    // the control was kept from running so far
  std::int64_t othersRan = 0;      // processor time of the process's other threads (not the watch's own)
  int processors = 1;              // the thread may run on
};

// A span between two moments, split (ns).
struct ThreadSpan {
  std::int64_t whole = 0;
  std::int64_t ran = 0;       // the program's
  std::int64_t slept = 0;     // the program's
  std::int64_t ownStuck = 0;  // the program's
  std::int64_t waited = 0;    // kept off a processor, and
  std::int64_t idle = 0;      // idle; of the two
  std::int64_t heldBack = 0;  //   the machine's
  std::int64_t stuck = 0;     // the machine's
  std::int64_t controlHeld = 0;  // over the span, for the account
  std::int64_t crowding = 0;     // the program's other threads' share, for the account
  std::int64_t Machines() const { return heldBack + stuck; }
  std::int64_t Programs() const { return whole - Machines(); }
  // "412 ms: ran 3, slept 9, in its own uninterruptible calls 0; kept off a
  // processor 380 and idle 10, of it the machine's 150 (the control was held
  // 160, the program's other threads crowded it 10); stuck 20 (the
  // machine's)"
  std::string Describe() const;
};

class ThreadTimeWatch {
 public:
  // Watches the calling thread from now on, beside a control made here (at
  // the calling thread's priority now) that follows its processors.
  ThreadTimeWatch();
  ~ThreadTimeWatch();
  ThreadTimeWatch(const ThreadTimeWatch&) = delete;
  ThreadTimeWatch& operator=(const ThreadTimeWatch&) = delete;

  // The watched thread's counters now (any thread may ask).
  ThreadTimes Now() const;
  // What the thread did from one moment to the other (from before to).
  ThreadSpan Between(const ThreadTimes& from, const ThreadTimes& to) const;

 private:
  // The kinds of sleep the samples tell; the rest is the program's.
  // kReady: ready to run, as the kernel's run-queue wait misses at times (a
  // wake-up it does not count): told by the samples, not on a processor.
  enum Kind { kReady, kMachineStuck, kOwnStuck, kIdle, kKinds, kOther = kKinds };
  struct Sample {
    std::chrono::steady_clock::time_point at;
    Kind kind;
    std::int64_t slices;  // times put on a processor so far
    std::int64_t ran;     // its processor time so far (ns)
  };
  // A stretch the samples credit to a kind.
  struct Stretch {
    std::chrono::steady_clock::time_point from, to;
    int weight;  // 2: whole, 1: half
    Kind kind;
  };
  using Credits = std::array<std::int64_t, kKinds>;

  std::optional<Sample> TakeSample() const;
  void SampleStates();
  void Credit(const Sample& from, const Sample& to);
  void AddStretch(const Stretch& stretch);
  Credits CreditedBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) const;

  pid_t tid_ = 0;
  clockid_t cpuClock_{};
  bool hasCpuClock_ = false;
  ThreadSchedFiles files_;  // the watched thread's
  ControlThread control_;

  mutable std::mutex stretchLock_;  // held only to add or read stretches
  std::vector<Stretch> stretches_;  // a ring of fixed size, made before sampling starts
  std::size_t stretchNext_ = 0;
  std::size_t stretchCount_ = 0;
  std::mutex stopLock_;
  std::condition_variable stopped_;
  bool stop_ = false;
  clockid_t samplerClock_{};
  std::thread sampler_;
};
