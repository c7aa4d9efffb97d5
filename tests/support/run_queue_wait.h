#pragma once
// How long a thread has waited, ready to run, for a processor: the kernel's
// scheduler statistics, which tell a machine that held a thread back from a
// thread that was slow of itself.
#include <cstdint>
#include <fstream>
#include <string>

// The three counters of a thread's schedstat file.
struct SchedStat {
  std::int64_t ran = -1;     // ns on a processor
  std::int64_t waited = -1;  // ns ready to run, waiting for a processor
  std::int64_t slices = -1;  // how many times it was put on a processor
};

// The counters of the thread whose /proc folder is `task`
// ("/proc/thread-self" for the caller); all -1 when it is gone or the kernel
// does not tell.
inline SchedStat ReadSchedStat(const std::string& task) {
  std::ifstream stat(task + "/schedstat");
  SchedStat counts;
  stat >> counts.ran >> counts.waited >> counts.slices;
  return stat ? counts : SchedStat{};
}

// The run-queue wait (ns) so far of that thread; -1 when it is gone or the
// kernel does not tell.
inline std::int64_t RunQueueWait(const std::string& task) { return ReadSchedStat(task).waited; }
