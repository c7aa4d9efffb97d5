#include "ui_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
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
