// Shared main of every test program: a Qt application on the offscreen
// platform, so window code runs without a display. A program none of whose
// tests failed but one of whose listening tests could not be judged ends
// with the status ctest shows as not run (tests/CMakeLists.txt).
#include <QApplication>
#include <gtest/gtest.h>

#include "background_job.h"
#include "listening_judge.h"

namespace {

// A window a test destroyed leaves its threads to end apart: they end
// within the test, not while the next one runs or the program goes.
class WorkApartEndsWithItsTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { WaitForWorkApart(); }
};

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform; a test program may name its screens
  // ("offscreen:configfile=...", tests/CMakeLists.txt).
  if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new WorkApartEndsWithItsTest);
  const int failed = RUN_ALL_TESTS();
  return failed == 0 && AnyListeningTestNotJudged() ? KARV_NOT_JUDGED_EXIT_STATUS : failed;
}
