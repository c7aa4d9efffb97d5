#include "background_job.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "pump.h"

namespace {

// Work that runs until released, so a test decides when its answer exists.
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<int> finished{0};
  std::function<int()> Work(int answer) {
    return [this, answer] {
      while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++finished;
      return answer;
    };
  }
};

bool OnUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

TEST(BackgroundJob, TheAnswerComesOnTheUiThreadAfterStartReturned) {
  auto gate = std::make_shared<Gate>();
  BackgroundJob job;
  std::vector<int> answers;
  bool onUiThread = false;
  job.Start(gate->Work(7), [&](int answer) {
    answers.push_back(answer);
    onUiThread = OnUiThread();
  });
  EXPECT_TRUE(job.IsRunning());
  gate->open = true;
  ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<int>{7});
  EXPECT_TRUE(onUiThread);
  EXPECT_FALSE(job.IsRunning());
}

// Dropping, starting again and destroying the job never wait for a worker,
// and a dropped answer never arrives, not even once its worker is done.
TEST(BackgroundJob, DroppedAnswersNeverArrive) {
  auto gate = std::make_shared<Gate>();  // outlives the workers
  std::vector<int> answers;
  const auto keep = [&answers](int answer) { answers.push_back(answer); };
  BackgroundJob job;
  job.Start(gate->Work(1), keep);
  job.Drop();
  EXPECT_FALSE(job.IsRunning());
  job.Start(gate->Work(2), keep);
  job.Start(gate->Work(3), keep);  // the answer of 2 is dropped
  {
    BackgroundJob gone;
    gone.Start(gate->Work(4), keep);
  }  // destroyed while its worker is held at the gate
  gate->open = true;
  ASSERT_TRUE(PumpUntil([&] { return gate->finished == 4 && !job.IsRunning(); }));
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));  // any answer posted last
  EXPECT_EQ(answers, std::vector<int>{3});
}

// Work that may hang (a name lookup) is given a deadline: then() gets its
// answer or, when none has come by the deadline, an empty one then; never
// both, and nothing once the job is dropped. The worker is never waited for.
TEST(BackgroundJob, WorkWithADeadlineIsAnsweredOnceByItsDeadline) {
  using namespace std::chrono_literals;
  struct Case {
    const char* what;
    bool answers;  // the work ends at once, else only after the deadline
    bool dropped;  // while the work hangs
    std::chrono::milliseconds within;
    std::vector<int> told;
  };
  const Case cases[] = {
      {"answered in time", true, false, 1000ms, {7}},
      {"no answer by the deadline", false, false, 300ms, {0}},
      {"dropped while it hangs", false, true, 300ms, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto gate = std::make_shared<Gate>();
    gate->open = c.answers;
    std::vector<int> answers;
    BackgroundJob job;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(job.Start(gate->Work(7), [&](int answer) { answers.push_back(answer); }, c.within));
    if (c.dropped) job.Drop();
    ASSERT_TRUE(PumpUntil([&] { return !job.IsRunning(); }));
    if (!c.answers && !c.dropped) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, c.within);
    }
    gate->open = true;  // the hung work ends at last
    ASSERT_TRUE(PumpUntil([&] { return gate->finished == 1; }));
    // Past the deadline, and any answer posted last.
    PumpUntil([&] { return std::chrono::steady_clock::now() > start + c.within + 200ms; });
    EXPECT_EQ(answers, c.told);
  }
}

// A dialog closed during its password check leaves the check running (it
// cannot be stopped, and holds 64 MiB): reopened, its next check waits for
// that one rather than running beside it, and a check started while one
// waits takes its place, so the one replaced never runs. Only the newest
// answer comes. A job of another purpose runs at once.
TEST(BackgroundJob, OneWorkRunsPerPurposeAndANewerOneReplacesTheOldersAnswer) {
  struct Checks {
    Gate gate;
    std::mutex mutex;
    std::vector<int> begun;
    std::atomic<int> running{0}, mostRunning{0};
    std::vector<int> Begun() {
      std::lock_guard lock(mutex);
      return begun;
    }
  };
  auto checks = std::make_shared<Checks>();  // held by the workers too
  const auto work = [checks](int answer) -> std::function<int()> {
    return [checks, answer, open = checks->gate.Work(answer)] {
      {
        std::lock_guard lock(checks->mutex);
        checks->begun.push_back(answer);
      }
      checks->mostRunning = std::max(checks->mostRunning.load(), ++checks->running);
      const int result = open();
      --checks->running;
      return result;
    };
  };
  std::vector<int> answers;
  const auto keep = [&answers](int answer) { answers.push_back(answer); };
  {
    BackgroundJob closed("purpose test: log-on");
    ASSERT_TRUE(closed.Start(work(1), keep));
    ASSERT_TRUE(PumpUntil([&] { return checks->Begun().size() == 1; }));
  }  // the dialog goes while its check runs
  BackgroundJob reopened("purpose test: log-on"), other("purpose test: account");
  ASSERT_TRUE(reopened.Start(work(2), keep));
  ASSERT_TRUE(other.Start(work(10), keep));
  ASSERT_TRUE(PumpUntil([&] { return checks->Begun().size() == 2; }));
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(checks->Begun(), (std::vector<int>{1, 10})) << "the second check waits for the first";
  BackgroundJob again("purpose test: log-on");
  ASSERT_TRUE(again.Start(work(3), keep));
  EXPECT_FALSE(reopened.IsRunning()) << "its answer was replaced";
  EXPECT_TRUE(again.IsRunning());

  checks->gate.open = true;
  ASSERT_TRUE(PumpUntil([&] { return !again.IsRunning() && !other.IsRunning(); }));
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));  // any answer posted last
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<int>{3, 10}));
  EXPECT_EQ(checks->Begun(), (std::vector<int>{1, 10, 3})) << "the replaced check never ran";
  EXPECT_EQ(checks->mostRunning, 2) << "one per purpose";
}

// Work to finish apart runs on a worker, one after another in the order
// given, never skipped; the caller goes on at once, and WaitForWorkApart
// returns once all of it has run.
TEST(BackgroundJob, WorkToFinishApartAllRunsInOrderWithoutTheCallerWaiting) {
  Gate gate;
  std::vector<int> order;  // written by the worker only
  std::atomic<int> onCaller{0};
  const auto caller = std::this_thread::get_id();
  for (int n = 1; n <= 3; ++n)
    FinishApart([&, caller, open = gate.Work(n)] {
      onCaller += std::this_thread::get_id() == caller;
      order.push_back(open());
    });
  EXPECT_EQ(gate.finished, 0);  // the first is held, the others wait for it
  gate.open = true;
  WaitForWorkApart();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(onCaller, 0);
}

}  // namespace
