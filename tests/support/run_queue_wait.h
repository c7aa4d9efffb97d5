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

// The thread's time on a processor and waiting for one so far (ns), and its
// state letter (R ready or running, S sleeping, D uninterruptible: the disk
// or page reclaim); false when it is gone or the kernel does not tell.
inline bool ReadThreadSched(const std::string& task, std::int64_t& ran, std::int64_t& waited, char& state) {
  std::ifstream sched(task + "/schedstat");
  if (!(sched >> ran >> waited)) return false;
  std::ifstream stat(task + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto name = text.rfind(')');  // the name may hold spaces and brackets
  if (name == std::string::npos || name + 2 >= text.size()) return false;
  state = text[name + 2];
  return true;
}
