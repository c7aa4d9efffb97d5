// The user-interface block meter takes off a gap only what the machine did
// to the UI thread, as a control thread beside it suffered it too: a thread
// that ran, spun, slept or started an uninterruptible wait of itself, or
// that the program's own threads crowded, is the program's and stays a
// block, however much the machine stretched it.
#include "ui_block_meter.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "wait_for.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds OwnCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Runs on the calling thread until it has had `work` of processor time.
void Spin(std::chrono::milliseconds work) {
  const auto start = OwnCpuTime();
  while (OwnCpuTime() - start < work) {
  }
}

// Runs on the calling thread until `wall` has passed, whatever it got of a processor.
void BusyWait(std::chrono::milliseconds wall) {
  const auto until = Clock::now() + wall;
  while (Clock::now() < until) {
  }
}

// Sleeps on a mutex another thread holds for `hold`.
void SleepOnALock(std::chrono::milliseconds hold) {
  std::mutex lock;
  std::condition_variable taken;
  bool held = false;
  std::thread holder([&] {
    std::unique_lock guard(lock);
    held = true;
    taken.notify_one();
    std::this_thread::sleep_for(hold);
  });
  {
    std::unique_lock guard(lock);
    taken.wait(guard, [&] { return held; });
  }
  holder.join();
}

// The parent of a vfork waits in uninterruptible sleep, inside its own
// call, until the child exits; this child sleeps for 300 ms first.
alignas(16) char childStack[64 * 1024];
int SleepAndExit(void*) {
  static const timespec kNap{0, 300'000'000};
  syscall(SYS_nanosleep, &kNap, nullptr);
  return 0;
}
void StuckInItsOwnUninterruptibleWait() {
  const pid_t child = clone(SleepAndExit, childStack + sizeof childStack, CLONE_VM | CLONE_VFORK | SIGCHLD, nullptr);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
}

// A process of the machine's stops this whole process for `stop` while the
// event loop turns: its control is held as long as its UI thread.
void StoppedFromOutside(std::chrono::milliseconds stop) {
  const pid_t test = getpid();
  const pid_t child = fork();
  if (child == 0) {
    const timespec nap{0, long(std::chrono::nanoseconds(stop).count())};
    kill(test, SIGSTOP);
    syscall(SYS_nanosleep, &nap, nullptr);
    kill(test, SIGCONT);
    _exit(0);
  }
  RunEvents(int(stop.count()) + 200);
  waitpid(child, nullptr, 0);
}

cpu_set_t OneProcessor(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return one;
}

// Busy threads of the test process (the program's own) or busy processes
// (the machine), pinned to one processor while the object lives.
class Crowd {
 public:
  enum Whose { kNone, kProgramsThreads, kMachinesProcesses };
  Crowd(Whose whose, int busy, int cpu) {
    const cpu_set_t one = OneProcessor(cpu);
    for (int i = 0; whose == kProgramsThreads && i < busy; ++i)
      threads_.emplace_back([this, one] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        ++ready_;
        while (!stop_) {
        }
      });
    for (int i = 0; whose == kMachinesProcesses && i < busy; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        sched_setaffinity(0, sizeof one, &one);
        for (;;) {
        }
      }
      processes_.push_back(child);
      ++ready_;
    }
    while (ready_ < int(threads_.size() + processes_.size())) std::this_thread::sleep_for(1ms);
  }
  ~Crowd() {
    stop_ = true;
    for (auto& t : threads_) t.join();
    for (pid_t p : processes_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> ready_{0};
  std::vector<std::thread> threads_;
  std::vector<pid_t> processes_;
};

struct Hold {
  const char* what;
  Crowd::Whose crowd;
  int busy;  // crowding threads or processes, pinned to the UI thread's processor
  std::function<void()> hold;
  bool programs;  // the program's: a block; else the machine's, taken off
};

TEST(UiBlockMeter, TakesOffOnlyWhatTheControlSufferedToo) {
  const Hold holds[] = {
      {"spins for 300 ms of its own processor time", Crowd::kNone, 0, [] { Spin(300ms); }, true},
      {"sleeps 300 ms on a lock another thread holds", Crowd::kNone, 0, [] { SleepOnALock(300ms); }, true},
      {"is stuck 300 ms in an uninterruptible wait it started", Crowd::kNone, 0,
       [] { StuckInItsOwnUninterruptibleWait(); }, true},
      {"busy-waits 500 ms beside 8 busy threads of its own on its processor", Crowd::kProgramsThreads, 8,
       [] { BusyWait(500ms); }, true},
      {"busy-waits 500 ms beside 8 busy processes on its processor", Crowd::kMachinesProcesses, 8,
       [] { BusyWait(500ms); }, true},
      {"turns its event loop while the whole process is stopped 300 ms from outside", Crowd::kNone, 0,
       [] { StoppedFromOutside(300ms); }, false},
  };
  const int cpu = sched_getcpu();
  for (const Hold& h : holds) {
    SCOPED_TRACE(h.what);
    // A user-interface thread of its own, on one processor.
    qint64 gap = 0, block = 0;
    std::string account;
    QThread* ui = QThread::create([&] {
      const cpu_set_t one = OneProcessor(cpu);
      pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      UiBlockMeter meter;  // its control keeps to this thread's processor
      Crowd crowd(h.crowd, h.busy, cpu);
      meter.Start();
      RunEvents(30);
      h.hold();
      RunEvents(30);
      meter.Stop();
      gap = meter.LongestGapMs();
      block = meter.LongestBlockMs();
      account = meter.LongestBlock().Describe();
    });
    ui->start();
    ui->wait();
    delete ui;
    std::printf("%s: longest block %lld ms, of the gap %s\n", h.what, block, account.c_str());
    EXPECT_GE(gap, 150) << "the UI thread was held";
    // Over or under the limit the tests hold the UI thread to.
    if (h.programs)
      EXPECT_GE(block, 100);
    else
      EXPECT_LT(block, 100);
  }
}

}  // namespace
