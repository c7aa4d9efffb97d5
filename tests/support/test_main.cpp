// Shared main of every test program: a Qt application on the offscreen
// platform, so window code runs without a display. A program none of whose
// tests failed but one of whose listening tests could not be judged ends
// with the status ctest shows as not run (tests/CMakeLists.txt).
#include <QApplication>
#include <gtest/gtest.h>

#include "listening_judge.h"

int main(int argc, char** argv) {
  // The offscreen platform; a test program may name its screens
  // ("offscreen:configfile=...", tests/CMakeLists.txt).
  if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  return failed == 0 && AnyListeningTestNotJudged() ? KARV_NOT_JUDGED_EXIT_STATUS : failed;
}
