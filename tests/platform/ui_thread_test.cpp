#include "ui_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "pump.h"

namespace {

using namespace std::chrono_literals;

struct Recorder : MessageWindow {
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM) override {
    onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    last = msg;
    return LRESULT(w) * 2;
  }
  std::atomic<bool> onUiThread{false};
  std::atomic<UINT> last{0};
};

TEST(UiThread, WorkerSendRunsOnUiThreadAndReturnsTheResult) {
  Recorder wnd;
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendTo(&wnd, 42, 21, 0); });
  PumpUntil([&] { return result != -1; });
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(wnd.onUiThread);
}

TEST(UiThread, CancelEndsTheWaitWithoutRunning) {
  CancelToken token;
  std::atomic<bool> ran{false}, returned{false};
  std::thread worker([&] {
    RunOnUiThread([&] { ran = true; }, &token);
    returned = true;
  });
  std::this_thread::sleep_for(50ms);  // the event loop is not running: the call waits
  EXPECT_FALSE(returned);
  token.Cancel();
  worker.join();  // returns without the UI thread having run anything
  EXPECT_TRUE(returned);
  QCoreApplication::processEvents();  // the queued call now finds itself abandoned
  EXPECT_FALSE(ran);
}

// Whether a thread is asleep (state S in its /proc stat line).
bool Sleeps(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

std::atomic<bool> g_held{false}, g_letGo{false};
void HoldInHandler(int) {
  g_held = true;
  while (!g_letGo) {
  }
}

// A worker that the machine keeps from a processor has not seen the cancel
// when the user-interface thread comes to its call: the call is skipped all
// the same. (The worker is kept from running here by a signal handler that
// waits.) Otherwise a teardown that does not wait for the worker would see
// the worker's call run after it.
TEST(UiThread, ACallCancelledBeforeItRunsIsSkippedThoughItsWaiterHasNotSeenIt) {
  struct sigaction hold {}, old {};
  hold.sa_handler = HoldInHandler;
  ASSERT_EQ(::sigaction(SIGUSR1, &hold, &old), 0);
  g_held = false;
  g_letGo = false;
  CancelToken token;
  std::atomic<bool> ran{false};
  std::atomic<pid_t> tid{0};
  std::thread worker([&] {
    tid = ::gettid();
    RunOnUiThread([&] { ran = true; }, &token);
  });
  while (tid == 0 || !Sleeps(tid)) std::this_thread::sleep_for(1ms);  // waiting for the call
  ::pthread_kill(worker.native_handle(), SIGUSR1);
  while (!g_held) std::this_thread::sleep_for(1ms);
  token.Cancel();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  g_letGo = true;
  worker.join();
  ::sigaction(SIGUSR1, &old, nullptr);
}

TEST(UiThread, CancelAfterTheCallStartedStillWaitsForIt) {
  CancelToken token;
  std::atomic<bool> inside{false}, finished{false}, returned{false};
  std::thread worker([&] {
    RunOnUiThread(
        [&] {
          inside = true;
          while (!token.IsCancelled()) std::this_thread::sleep_for(1ms);
          std::this_thread::sleep_for(20ms);
          finished = true;
        },
        &token);
    returned = true;
  });
  std::thread canceller([&] {
    while (!inside) std::this_thread::sleep_for(1ms);
    token.Cancel();
  });
  PumpUntil([&] { return returned.load(); });
  worker.join();
  canceller.join();
  EXPECT_TRUE(finished);  // the caller's stack stayed valid for the whole call
}

TEST(UiThread, SendToAWindowGoneBeforeTheCallGivesZero) {
  auto wnd = std::make_unique<Recorder>();
  const WindowHandle handle = wnd->Handle();
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendTo(handle, 1, 21, 0); });
  std::this_thread::sleep_for(20ms);
  wnd.reset();  // destroyed on the UI thread while the call is queued
  PumpUntil([&] { return result != -1; });
  worker.join();
  EXPECT_EQ(result, 0);
}

TEST(UiThread, PostToDestroyedWindowIsDropped) {
  auto wnd = std::make_unique<Recorder>();
  PostTo(wnd.get(), 7, 0, 0);
  wnd.reset();
  QCoreApplication::processEvents();  // must not touch the freed window (ASan)
  Recorder alive;
  PostTo(&alive, 8, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(alive.last, 8u);
}

// After the program's close, work a worker was left with posts into a Qt
// that is going: the post is dropped. A program that starts anew takes them.
TEST(UiThread, APostAfterTheQueueClosedIsDroppedUntilItOpensAgain) {
  std::atomic<int> ran{0};
  const auto postFromAWorker = [&] { std::thread([&] { PostToUiThread([&] { ++ran; }); }).join(); };
  CloseUiThreadQueue();
  postFromAWorker();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0);
  OpenUiThreadQueue();
  postFromAWorker();
  PumpUntil([&] { return ran == 1; });
  EXPECT_EQ(ran, 1);
}

}  // namespace
