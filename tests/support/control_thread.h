#pragma once
// The control of a timing judge: a thread of the test's own that asks for a
// processor every millisecond and works a fifth of it, at the priority of
// the thread that made it (the one the test gave the program), on the
// processors of the thread it follows. The time it was kept from running
// when it wanted to is what the machine does to a thread that answers
// promptly and works little at a time: a thread of the program that waited
// longer over the same stretch made itself wait, by its own long work (a
// scheduler's fair share stretches a thread that keeps running), its own
// threads' crowding or the priority it chose.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class ControlThread {
 public:
  // follow: the thread (its id) whose processors the control keeps to as
  // they change; 0 keeps the processors the control started with.
  explicit ControlThread(pid_t follow = 0);
  // Kept to one processor: what a thread queued there is kept waiting.
  struct On {
    int processor;
  };
  explicit ControlThread(On pinned);
  ~ControlThread();
  ControlThread(const ControlThread&) = delete;
  ControlThread& operator=(const ControlThread&) = delete;

  // ns it was kept from running when it wanted to, so far (any thread may
  // ask): its time neither asleep as it asked nor on a processor, whether it
  // waited on a run queue, for a timer the machine delivered late (a
  // processor the host did not run) or stopped from outside, which the
  // kernel's own counts do not all tell.
  std::int64_t Held() const;
  // Its processor time so far (ns): not the program's.
  std::int64_t Ran() const;
  // Its nice value and scheduling class: the priority the test gave.
  int Nice() const { return nice_; }
  int Policy() const { return policy_; }

 private:
  void Run(pid_t follow, int processor);

  int nice_ = 0;
  int policy_ = 0;
  clockid_t cpuClock_{};
  std::int64_t start_ = 0;                  // steady clock ns
  std::atomic<std::int64_t> sleeps_{0};     // asked for and over
  std::atomic<std::int64_t> sleepFrom_{0};  // of the one asked for now; 0 while it works
  std::mutex lock_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool stop_ = false;
  std::thread thread_;
};
