#pragma once
// What one thread did with its time, told apart as a judge of
// responsiveness needs it. Over a span the thread was
//  - running its own work (its CPU clock): the program's;
//  - asleep on a lock, a join, a poll or a socket (S): the program's, which
//    chose to wait there;
//  - ready to run but kept off a processor (the run-queue wait of its
//    schedstat): the machine's;
//  - in uninterruptible sleep, on the disk or on page reclaim (D): the
//    machine's.
// The kernel counts the running and the run-queue wait exactly. It keeps no
// count of D time, so a sampling thread reads the thread's state about every
// millisecond: an interval between two D samples in which the thread never
// got a processor was one sleep and counts whole; an interval with D at one
// end only counts half. What the samples credit is never more than the time
// the thread was neither running nor waiting. The sampler allocates nothing
// and touches no new memory while it samples: a thread stalled on the
// process's memory map (a page fault behind a large unmapping) would
// otherwise stall it too, and the stall would go unseen. Where the kernel
// tells nothing, the whole span is the program's.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_queue_wait.h"

// A thread's counters at one moment.
struct ThreadTimes {
  std::chrono::steady_clock::time_point at;
  std::int64_t ran = 0;     // ns on a processor
  std::int64_t waited = 0;  // ns ready to run, waiting for a processor
};

// A span between two moments, split (ns).
struct ThreadSpan {
  std::int64_t whole = 0;
  std::int64_t ran = 0;     // the program's
  std::int64_t slept = 0;   // the program's
  std::int64_t waited = 0;  // the machine's
  std::int64_t stuck = 0;   // the machine's
  std::int64_t Machines() const { return waited + stuck; }
  std::int64_t Programs() const { return whole - Machines(); }
  // "412 ms: ran 3, slept 9 (the program's); waited 380, stuck 20 (the machine's)"
  std::string Describe() const;
};

class ThreadTimeWatch {
 public:
  // Watches the calling thread from now on.
  ThreadTimeWatch();
  ~ThreadTimeWatch();
  ThreadTimeWatch(const ThreadTimeWatch&) = delete;
  ThreadTimeWatch& operator=(const ThreadTimeWatch&) = delete;

  // The watched thread's counters now (any thread may ask).
  ThreadTimes Now() const;
  // What the thread did from one moment to the other (from before to).
  ThreadSpan Between(const ThreadTimes& from, const ThreadTimes& to) const;

 private:
  struct Sample {
    std::chrono::steady_clock::time_point at;
    bool stuck;           // in state D
    std::int64_t slices;  // times put on a processor so far
  };
  // A stretch the samples credit as uninterruptible sleep.
  struct StuckStretch {
    std::chrono::steady_clock::time_point from, to;
    int weight;  // 2: whole, 1: half
  };

  std::optional<Sample> TakeSample() const;
  void SampleStates();
  void Credit(const Sample& from, const Sample& to);
  std::int64_t StuckBetween(std::chrono::steady_clock::time_point from,
                            std::chrono::steady_clock::time_point to) const;

  clockid_t cpuClock_{};
  bool hasCpuClock_ = false;
  ThreadSchedFiles files_;  // the watched thread's

  mutable std::mutex stuckLock_;  // held only to add or read stretches
  std::vector<StuckStretch> stuck_;  // a ring of fixed size, made before sampling starts
  std::size_t stuckNext_ = 0;
  std::size_t stuckCount_ = 0;
  std::mutex stopLock_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread sampler_;
};
