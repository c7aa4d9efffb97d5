// The ways out of a program that OrderlyExit turns into its one close: a
// stop signal, a second one, and exit() called on the main thread. The whole
// program ended each way is tried by tests/app/program_end_test.cpp.
#include "orderly_exit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(OrderlyExit, AStopSignalEndsEveryEventLoopAndThenCloses) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    OrderlyExit::CatchStopSignals();
    std::string steps;
    OrderlyExit orderly([&] { steps += "closed;"; });
    // A modal box's loop runs when the signal comes: it ends, the code below
    // it goes on, and the close runs only once every loop has ended.
    QTimer::singleShot(0, [&] {
      QEventLoop nested;
      QTimer::singleShot(0, [signal] { std::raise(signal); });
      nested.exec();
      steps += "nested loop ended;";
    });
    EXPECT_EQ(orderly.Exec(), 0);
    EXPECT_EQ(steps, "nested loop ended;closed;");
  }
}

// A signal during the start-up, before the main loop runs: it may wait in
// the pipe, or a nested loop of the start-up (a modal box) may have taken it
// already. Either way the run ends with the close, without a loop to wait in.
TEST(OrderlyExit, ASignalBeforeTheLoopRunsEndsTheRun) {
  for (bool takenByANestedLoop : {false, true}) {
    SCOPED_TRACE(takenByANestedLoop);
    OrderlyExit::CatchStopSignals();
    std::raise(SIGTERM);  // the display and the application object are still to come
    std::string steps;
    OrderlyExit orderly([&] { steps += "closed;"; });
    EXPECT_TRUE(OrderlyExit::StopAsked());
    if (takenByANestedLoop) {
      QEventLoop nested;
      nested.exec();  // ended by the signal
    }
    // A loop that ran on would never end.
    QTimer hang;
    QObject::connect(&hang, &QTimer::timeout, [&] { steps += "loop ran;"; QCoreApplication::exit(1); });
    hang.start(2000);
    EXPECT_EQ(orderly.Exec(), 0);
    EXPECT_EQ(steps, "closed;");
  }
}

TEST(OrderlyExitDeathTest, ASignalDuringOrAfterTheCloseIsAbsorbed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        OrderlyExit::CatchStopSignals();
        OrderlyExit orderly([] {
          std::raise(SIGTERM);
          std::fputs("closed", stderr);
        });
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        std::exit(orderly.Exec());
      },
      ::testing::ExitedWithCode(0), "closed");
  // Qt and the statics go after main has returned.
  EXPECT_EXIT(
      {
        OrderlyExit::CatchStopSignals();
        { OrderlyExit orderly([] {}); }
        std::raise(SIGTERM);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(OrderlyExitDeathTest, ASecondSignalEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first signal waits for the event loop, which never runs here.
  EXPECT_EXIT(
      {
        OrderlyExit::CatchStopSignals();
        OrderlyExit orderly([] {});
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        std::fputs("still running", stderr);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// A static object that tells whether it is still there.
bool g_witnessWhole = false;
struct StaticWitness {
  StaticWitness() { g_witnessWhole = true; }
  ~StaticWitness() { g_witnessWhole = false; }
};

TEST(OrderlyExitDeathTest, ExitOnTheMainThreadClosesBeforeTheStaticsGo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // What Qt's X11 plugin does when the display goes: exit() from inside the
  // event loop. The static is made after the close was armed, as Qt and the
  // program make theirs on first use: exit() destroys it first of all statics.
  EXPECT_EXIT(
      {
        OrderlyExit orderly([] { std::fputs(g_witnessWhole ? "closed, statics whole" : "closed late", stderr); });
        QTimer::singleShot(0, [] {
          static StaticWitness witness;
          std::exit(3);
        });
        orderly.Exec();
      },
      ::testing::ExitedWithCode(3), "closed, statics whole");
}

}  // namespace
