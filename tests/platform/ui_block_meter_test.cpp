// The user-interface block meter takes off a gap only what the machine did
// to the UI thread: a thread that ran or slept of itself is the program's
// and stays a block; a thread kept off its processor or stuck in
// uninterruptible sleep is not.
#include "ui_block_meter.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Busy threads pinned to the caller's processor, the caller pinned there
// too, while the object lives: the caller runs only a share of the time.
class CrowdedProcessor {
 public:
  explicit CrowdedProcessor(int busy) {
    pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_);
    CPU_ZERO(&one_);
    CPU_SET(sched_getcpu(), &one_);
    pthread_setaffinity_np(pthread_self(), sizeof one_, &one_);
    for (int i = 0; i < busy; ++i)
      busy_.emplace_back([this] {
        pthread_setaffinity_np(pthread_self(), sizeof one_, &one_);
        ++ready_;
        while (!stop_) {
        }
      });
    while (ready_ < busy) std::this_thread::sleep_for(1ms);
  }
  ~CrowdedProcessor() {
    stop_ = true;
    for (auto& t : busy_) t.join();
    pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
  }

 private:
  cpu_set_t saved_{};
  cpu_set_t one_{};
  std::atomic<bool> stop_{false};
  std::atomic<int> ready_{0};
  std::vector<std::thread> busy_;
};

// The parent of a vfork waits in uninterruptible sleep until the child
// exits; this child sleeps for 300 ms first.
alignas(16) char childStack[64 * 1024];
int SleepAndExit(void*) {
  static const timespec kNap{0, 300'000'000};
  syscall(SYS_nanosleep, &kNap, nullptr);
  return 0;
}
void StuckInUninterruptibleSleep() {
  const pid_t child = clone(SleepAndExit, childStack + sizeof childStack, CLONE_VM | CLONE_VFORK | SIGCHLD, nullptr);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
}

struct Hold {
  const char* what;
  int crowd;  // busy threads pinned to the UI thread's processor while it is measured
  std::function<void()> hold;
  bool programs;  // the program's: a block; else the machine's, taken off
};

TEST(UiBlockMeter, TakesOffWhatTheMachineDidAndNothingElse) {
  const Hold holds[] = {
      {"spins for 300 ms of its own processor time", 0, [] { Spin(300ms); }, true},
      {"sleeps 300 ms on a lock another thread holds", 0, [] { SleepOnALock(300ms); }, true},
      {"does 25 ms of work beside 8 busy threads pinned to its processor", 8, [] { Spin(25ms); }, false},
      {"is stuck 300 ms in uninterruptible sleep", 0, [] { StuckInUninterruptibleSleep(); }, false},
  };
  for (const Hold& h : holds) {
    SCOPED_TRACE(h.what);
    UiBlockMeter meter;  // first: its sampling thread is not pinned with the UI thread
    std::optional<CrowdedProcessor> crowded;
    if (h.crowd > 0) crowded.emplace(h.crowd);
    meter.Start();
    RunEvents(30);
    h.hold();
    RunEvents(30);
    meter.Stop();
    crowded.reset();
    std::printf("%s: longest block %lld ms, of the gap %s\n", h.what, meter.LongestBlockMs(),
                meter.LongestBlock().Describe().c_str());
    EXPECT_GE(meter.LongestGapMs(), 150) << "the UI thread was held";
    if (h.programs)
      EXPECT_GE(meter.LongestBlockMs(), 250);
    else
      EXPECT_LT(meter.LongestBlockMs(), 100);
  }
}

}  // namespace
