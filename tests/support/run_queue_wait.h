#pragma once
// How long a thread has waited, ready to run, for a processor, and what state
// it is in: the kernel's scheduler statistics, which tell a machine that held
// a thread back from a thread that was slow of itself.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// One look at a thread.
struct SchedLook {
  std::int64_t ran = 0;     // ns on a processor so far
  std::int64_t waited = 0;  // ns ready to run, waiting for a processor
  std::int64_t slices = 0;  // times put on a processor
  char state = 0;           // R ready or running, S sleeping, D uninterruptible (the disk or page reclaim)
};

// A thread's scheduler files, kept open and read again from their start at
// each look into a buffer on the stack: a watch looks every few milliseconds,
// and allocates nothing while it looks (an allocation may wait for the
// process's memory map, which a stalled thread of the process may hold).
class ThreadSchedFiles {
 public:
  // `task` is the thread's /proc folder ("/proc/thread-self" for the caller).
  explicit ThreadSchedFiles(const std::string& task)
      : sched_(::open((task + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC)),
        stat_(::open((task + "/stat").c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ThreadSchedFiles() {
    if (sched_ >= 0) ::close(sched_);
    if (stat_ >= 0) ::close(stat_);
  }
  ThreadSchedFiles(const ThreadSchedFiles&) = delete;
  ThreadSchedFiles& operator=(const ThreadSchedFiles&) = delete;

  // False when the thread is gone or the kernel does not tell.
  bool Read(SchedLook& look) const {
    char text[512];
    ssize_t got = sched_ >= 0 ? ::pread(sched_, text, sizeof text - 1, 0) : -1;
    if (got <= 0) return false;
    text[got] = 0;
    char* end = nullptr;
    look.ran = std::strtoll(text, &end, 10);
    look.waited = std::strtoll(end, &end, 10);
    look.slices = std::strtoll(end, &end, 10);
    got = stat_ >= 0 ? ::pread(stat_, text, sizeof text - 1, 0) : -1;
    if (got <= 0) return false;
    text[got] = 0;
    const char* name = std::strrchr(text, ')');  // the name may hold spaces and brackets
    if (!name || name[1] != ' ' || !name[2]) return false;
    look.state = name[2];
    return true;
  }

 private:
  int sched_, stat_;
};
