#pragma once
// How long a thread has waited, ready to run, for a processor: the kernel's
// scheduler statistics, which tell a machine that held a thread back from a
// thread that was slow of itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

// The three counters of a thread's schedstat file; all -1 when it is gone
// or the kernel does not tell.
struct SchedStat {
  std::int64_t ran = -1;     // ns on a processor
  std::int64_t waited = -1;  // ns ready to run, waiting for a processor
  std::int64_t slices = -1;  // how many times it was put on a processor
};

// Of the thread whose /proc folder is `task` ("/proc/thread-self" for the caller).
inline SchedStat ReadSchedStat(const std::string& task) {
  std::ifstream stat(task + "/schedstat");
  SchedStat counts;
  stat >> counts.ran >> counts.waited >> counts.slices;
  return stat ? counts : SchedStat{};
}

// Of the thread whose schedstat file is open as fd: reads it again from its
// start into a buffer on the stack, so that a sampling thread allocates
// nothing (an allocation may wait for the process's memory map, which a
// stalled thread of the process may hold).
inline SchedStat ReadSchedStat(int fd) {
  char text[96];
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  text[n] = '\0';
  long long ran = 0, waited = 0, slices = 0;
  if (std::sscanf(text, "%lld %lld %lld", &ran, &waited, &slices) != 3) return {};
  return {ran, waited, slices};
}

// The run-queue wait (ns) so far of that thread; -1 when it is gone or the
// kernel does not tell.
inline std::int64_t RunQueueWait(const std::string& task) { return ReadSchedStat(task).waited; }
