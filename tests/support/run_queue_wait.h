#pragma once
// How long a thread has waited, ready to run, for a processor: the kernel's
// scheduler statistics, which tell a machine that held a thread back from a
// thread that was slow of itself.
#include <cstdint>
#include <fstream>
#include <string>

// The run-queue wait (ns) so far of the thread whose /proc folder is
// `task` ("/proc/thread-self" for the caller); -1 when it is gone or the
// kernel does not tell.
inline std::int64_t RunQueueWait(const std::string& task) {
  std::ifstream stat(task + "/schedstat");
  std::int64_t ran = 0, waited = -1;
  stat >> ran >> waited;
  return stat ? waited : -1;
}
