#pragma once
// The frame of a benchmark that shows the program's windows on a private X
// server and listens to their sound on a private sound server: both are
// started before the application object (the program connects to them once,
// and leaves when its display goes), and ended after it.
#include <string>

#include "sound_server.h"
#include "x_server.h"

namespace screen_and_sound {

// The servers Run started (only while it runs the benchmarks).
SoundServer& Sound();
XServer& Display();
// Starts both servers, points the program at them, makes the application
// and runs the registered benchmarks; 1 when a server cannot start.
int Run(int argc, char** argv);
// The 1, 5 and 15 minute load averages, as the kernel counts them.
std::string LoadAverage();

}  // namespace screen_and_sound
