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

TEST(OrderlyExitDeathTest, ASecondSignalEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first signal waits for the event loop, which never runs here.
  EXPECT_EXIT(
      {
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
