#pragma once
// An X server of the test's own (Xvfb), for a program that must run on a
// real display (a test's program, or a benchmark that shows its windows and
// reads the screen back), and the operator's hands on it (xdotool). The
// server takes the first free display number and names it (-displayfd), so
// runs at the same time never share one. Killing it is how a test takes the
// display away from a program. A Qt application of this process that uses
// it is made after Start and destroyed before the server ends: Qt connects
// once and leaves the program when its display goes.
//
// There is no window manager: a program may give the keyboard to a window
// it shows, but nothing else does; a test gives it to the window it types
// into (Focus).
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Starts the server with one screen of width x height and waits until it
  // takes connections; false when it could not (no Xvfb installed, say:
  // Account tells).
  bool Start(int width, int height);

  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }
  // The changes to this process's environment under which a Qt program runs
  // on this display (InheritedEnvironment's form): DISPLAY and Qt's X11
  // platform. Qt's keyboard set-up (libxkbcommon-x11) reads its strings with
  // strndup up to a bound past their end, which AddressSanitizer's strict
  // string checks take for an overflow: the program runs without them.
  std::vector<std::string> ProgramEnvironment() const;
  // The display goes away at once, as when the X server dies.
  void Kill();

  // For the message of a program that could not use the display: whether
  // the server runs and a client of the test's can connect now, and what
  // the server printed.
  std::string Account() const;

  // Runs xdotool on this display; what it printed.
  std::string Xdotool(const std::vector<std::string>& args) const;
  void Click(int x, int y) const;
  // Typed into the window that has the keyboard.
  void Type(const std::string& text) const;
  void Key(const std::string& key) const;
  // A visible window of program (its window class: the program's name)
  // titled title, as xdotool names windows; "" while there is none.
  std::string FindWindow(const std::string& program, const std::string& title) const;
  // Gives window the keyboard, as a window manager does for the window the
  // operator turns to.
  void Focus(const std::string& window) const;

  // A picture of the whole screen, name.png in KARV_SHOTS_DIR or else in
  // the folder x_shots next to the test program, through ffmpeg's X11
  // grabber; a note naming the file, for a message.
  std::string Screenshot(const std::string& name) const;

 private:
  // What the server prints, one file per server of this process.
  std::filesystem::path ServerLog() const;

  ChildProcess server_;
  std::string display_;
  int width_ = 0;
  int height_ = 0;
};
