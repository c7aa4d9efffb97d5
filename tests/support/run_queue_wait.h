#pragma once
// How long a thread has waited, ready to run, for a processor, what state it
// is in and at what priority it runs: the kernel's scheduler statistics,
// which tell a machine that held a thread back from a thread that was slow
// of itself.
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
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
  char state = 0;           // R ready or running, S sleeping, D uninterruptible
  // Asleep (S or D): the system call it sleeps in, -1 outside one (a fault
  // the kernel serves: page reclaim, a page read back).
  long call = -1;
  int nice = 0;
  int policy = SCHED_OTHER;
  // The processor it runs on, or whose run queue it waits on, or last ran on.
  int processor = -1;

  // In D for a wait the thread started itself (a child it forked, a file it
  // reads or syncs), not for the memory system (a fault, or a call on the
  // process's memory map, which the allocator reaches from every thread and
  // a thread the machine holds back may hold).
  bool OwnUninterruptibleWait() const {
    if (state != 'D' || call < 0) return false;
    for (long map : {SYS_mmap, SYS_munmap, SYS_mprotect, SYS_mremap, SYS_madvise, SYS_brk})
      if (call == map) return false;
    return true;
  }
  // Asleep until a time or an event of its event loop (not on a lock, a
  // join or a read), or stopped from outside (a signal, a debugger): past
  // its time only as far as the machine held it.
  bool Idle() const {
    if (state == 'T' || state == 't') return true;
    if (state != 'S') return false;
    for (long timed : {SYS_poll, SYS_ppoll, SYS_select, SYS_pselect6, SYS_epoll_wait, SYS_epoll_pwait,
                       SYS_nanosleep, SYS_clock_nanosleep})
      if (call == timed) return true;
    return false;
  }
};

// A thread's scheduler files, kept open and read again from their start at
// each look into a buffer on the stack: a watch looks every few milliseconds,
// and allocates nothing while it looks (an allocation may wait for the
// process's memory map, which a stalled thread of the process may hold).
class ThreadSchedFiles {
 public:
  // `task` is the thread's /proc folder ("/proc/thread-self" for the caller).
  explicit ThreadSchedFiles(const std::string& task)
      : sched_(Open(task + "/schedstat")), stat_(Open(task + "/stat")), syscall_(Open(task + "/syscall")) {}
  ~ThreadSchedFiles() {
    for (int fd : {sched_, stat_, syscall_})
      if (fd >= 0) ::close(fd);
  }
  ThreadSchedFiles(const ThreadSchedFiles&) = delete;
  ThreadSchedFiles& operator=(const ThreadSchedFiles&) = delete;

  // False when the thread is gone or the kernel does not tell.
  bool Read(SchedLook& look) const {
    char text[1024];
    if (!ReadInto(sched_, text, sizeof text)) return false;
    char* end = nullptr;
    look.ran = std::strtoll(text, &end, 10);
    look.waited = std::strtoll(end, &end, 10);
    look.slices = std::strtoll(end, &end, 10);
    if (!ReadInto(stat_, text, sizeof text)) return false;
    const char* field = std::strrchr(text, ')');  // the name may hold spaces and brackets
    if (!field || field[1] != ' ' || !field[2]) return false;
    look.state = field[2];
    // Fields after the name, from the state (3rd): nice is the 19th, the
    // processor the 39th, the scheduling class the 41st.
    for (int n = 3; n <= 41 && (field = std::strchr(field + 1, ' ')); ++n) {  // the space before field n
      if (n == 19) look.nice = std::atoi(field + 1);
      if (n == 39) look.processor = std::atoi(field + 1);
      if (n == 41) look.policy = std::atoi(field + 1);
    }
    // Its first number is the call's ("-1" outside one, "running").
    look.call = -1;
    if ((look.state == 'S' || look.state == 'D') && ReadInto(syscall_, text, sizeof text) && text[0] >= '0' &&
        text[0] <= '9')
      look.call = std::strtol(text, nullptr, 10);
    return true;
  }

 private:
  static int Open(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
  static bool ReadInto(int fd, char* text, std::size_t size) {
    const ssize_t got = fd >= 0 ? ::pread(fd, text, size - 1, 0) : -1;
    if (got <= 0) return false;
    text[got] = 0;
    return true;
  }

  int sched_, stat_, syscall_;
};
