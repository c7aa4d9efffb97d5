#include "background_job.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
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

}  // namespace
