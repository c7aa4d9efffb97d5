#pragma once
// How long a thread has waited, ready to run, for a processor: the kernel's
// scheduler statistics, which tell a machine that held a thread back from a
// thread that was slow of itself.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// A thread's scheduler files, kept open and read again from their start at
// each look (a watch that looks every few milliseconds at many threads).
class ThreadSchedFiles {
 public:
  explicit ThreadSchedFiles(const std::string& task)
      : sched_(::open((task + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC)),
        stat_(::open((task + "/stat").c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ThreadSchedFiles() {
    if (sched_ >= 0) ::close(sched_);
    if (stat_ >= 0) ::close(stat_);
  }
  ThreadSchedFiles(const ThreadSchedFiles&) = delete;
  ThreadSchedFiles& operator=(const ThreadSchedFiles&) = delete;

  // The thread's time on a processor and waiting for one so far (ns), and
  // its state letter (R ready or running, S sleeping, D uninterruptible: the
  // disk or page reclaim); false when it is gone or the kernel does not tell.
  bool Read(std::int64_t& ran, std::int64_t& waited, char& state) const {
    char text[512];
    ssize_t got = sched_ >= 0 ? ::pread(sched_, text, sizeof text - 1, 0) : -1;
    if (got <= 0) return false;
    text[got] = 0;
    char* end = nullptr;
    ran = std::strtoll(text, &end, 10);
    waited = std::strtoll(end, &end, 10);
    got = stat_ >= 0 ? ::pread(stat_, text, sizeof text - 1, 0) : -1;
    if (got <= 0) return false;
    text[got] = 0;
    const char* name = std::strrchr(text, ')');  // the name may hold spaces and brackets
    if (!name || name[1] != ' ' || !name[2]) return false;
    state = name[2];
    return true;
  }

 private:
  int sched_, stat_;
};
