/*
 * Starts a private sound server and a private 1280x1024 X server, points Qt at that display, and
 * then makes the application and runs the registered benchmarks. Both servers live in Run's own
 * scope, and the pointers to them are set only for the time the benchmarks run.
 */
#include "screen_and_sound.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <fstream>
#include <memory>

namespace screen_and_sound {
namespace {

// Run sets these to its own locals, so Sound and Display may be called only from benchmarks that
// Run runs.
SoundServer* g_sound = nullptr;
XServer* g_display = nullptr;

}  // namespace

SoundServer& Sound() { return *g_sound; }
XServer& Display() { return *g_display; }

int Run(int argc, char** argv) {
  std::string error;
  auto sound = SoundServer::Start(&error);
  if (!sound) {
    std::fprintf(stderr, "cannot start the private sound server: %s\n", error.c_str());
    return 1;
  }
  XServer display;
  if (!display.Start(1280, 1024)) {
    std::fprintf(stderr, "cannot start the private X server (is the xvfb package installed?): %s\n",
                 display.Account().c_str());
    return 1;
  }
  g_sound = sound.get();
  g_display = &display;
  // Qt reads these variables when it constructs QApplication, so they must be set before it.
  qputenv("DISPLAY", display.Display().c_str());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// When the file cannot be read, the three fields stay empty and the result is only the two spaces.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace screen_and_sound
