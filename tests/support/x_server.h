#pragma once
// An X server of the test's own (Xvfb), for a program that must run on a
// real display, and the operator's hands on it (xdotool). The server takes
// the first free display number and names it (-displayfd), so tests running
// at the same time never share one. Killing it is how a test takes the
// display away from a program.
//
// There is no window manager: a program may give the keyboard to a window
// it shows, but nothing else does; a test gives it to the window it types
// into (Focus).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

class XServer {
 public:
  ~XServer() {
    Kill();
    std::error_code ignored;
    std::filesystem::remove(ServerLog(), ignored);
  }

  // Starts the server with one screen of width x height and waits until it
  // takes connections; false when it could not (no Xvfb installed, say).
  bool Start(int width, int height) {
    width_ = width;
    height_ = height;
    std::error_code ignored;
    std::filesystem::remove(ServerLog(), ignored);
    int fds[2];
    if (::pipe(fds) != 0) return false;
    // The writing end goes to the server; the test keeps only the reading end.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // -noreset: by default the server starts afresh whenever its last client
    // leaves, and a reset as one of the test's xdotool runs leaves drops the
    // connection a starting program is still setting up ("could not connect
    // to display").
    const bool started = server_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                        std::to_string(width) + "x" + std::to_string(height) + "x24",
                                        "-nolisten", "tcp", "-noreset"},
                                       {}, ServerLog());
    ::close(fds[1]);
    if (started) display_ = ReadDisplayNumber(fds[0]);
    ::close(fds[0]);
    if (display_.empty()) server_.Kill();
    return !display_.empty();
  }

  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }
  // The environment a Qt program runs in on this display (ChildProcess's
  // form): DISPLAY and Qt's X11 platform. Qt's keyboard set-up
  // (libxkbcommon-x11) reads its strings with strndup up to a bound past
  // their end, which AddressSanitizer's strict string checks take for an
  // overflow: the program runs without them.
  std::vector<std::string> ProgramEnvironment() const {
    const std::string asan = qEnvironmentVariable("ASAN_OPTIONS").toStdString();
    return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb",
            "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "strict_string_checks=0"};
  }
  // The display goes away at once, as when the X server dies.
  void Kill() {
    server_.Kill();
    std::error_code ignored;
    std::filesystem::remove(ScratchFile(), ignored);
  }

  // For the message of a program that could not use the display: whether
  // the server runs and a client of the test's can connect now, and what
  // the server printed.
  std::string Account() const {
    std::string account = "the X server " + display_ + (server_.Running() ? " runs" : " has ended");
    // A client that connected prints where the pointer is ("x:... y:...").
    account += Xdotool({"getmouselocation"}).rfind("x:", 0) == 0 ? ", takes connections" : ", refuses connections";
    const std::string output = ReadText(ServerLog());
    return account + (output.empty() ? " and printed nothing" : "; it printed:\n" + output);
  }

  // Runs xdotool on this display; what it printed.
  std::string Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::error_code ignored;
    std::filesystem::remove(ScratchFile(), ignored);
    ChildProcess xdotool;
    if (xdotool.Start(argv, {"DISPLAY=" + display_}, ScratchFile()) && !xdotool.Wait(std::chrono::seconds(30)))
      xdotool.Kill();
    return ReadText(ScratchFile());
  }
  void Click(int x, int y) const { Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }
  // Typed into the window that has the keyboard.
  void Type(const std::string& text) const { Xdotool({"type", "--delay", "20", text}); }
  void Key(const std::string& key) const { Xdotool({"key", key}); }
  // A visible window of program (its window class: the program's name)
  // titled title, as xdotool names windows; "" while there is none.
  std::string FindWindow(const std::string& program, const std::string& title) const {
    std::istringstream ids(Xdotool({"search", "--onlyvisible", "--classname", program}));
    for (std::string id; ids >> id;)
      if (Xdotool({"getwindowname", id}) == title + "\n") return id;
    return {};
  }
  // Gives window the keyboard, as a window manager does for the window the
  // operator turns to.
  void Focus(const std::string& window) const { Xdotool({"windowfocus", "--sync", window}); }

  // A picture of the whole screen, name.png in KARV_SHOTS_DIR or else in
  // the folder x_shots next to the test program, through ffmpeg's X11
  // grabber; a note naming the file, for a message.
  std::string Screenshot(const std::string& name) const {
    QString dir = qEnvironmentVariable("KARV_SHOTS_DIR");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + "/x_shots";
    QDir().mkpath(dir);
    const std::string file = dir.toStdString() + "/" + name + ".png";
    const int taken = RunCommand({"ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size",
                                  std::to_string(width_) + "x" + std::to_string(height_), "-i", display_,
                                  "-frames:v", "1", "-y", file});
    return taken == 0 ? " (screenshot: " + file + ")" : " (no screenshot)";
  }

 private:
  // The server writes its display number and a newline once it is ready.
  static std::string ReadDisplayNumber(int fd) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return {};
      char bytes[16];
      const ssize_t n = ::read(fd, bytes, sizeof bytes);
      if (n <= 0) return {};
      text.append(bytes, std::size_t(n));
    }
    return ":" + text.substr(0, text.find('\n'));
  }

  // Where xdotool's answers land.
  std::filesystem::path ScratchFile() const {
    return std::filesystem::temp_directory_path() /
           ("karv-xdotool-" + std::to_string(::getpid()) + "-" + display_.substr(display_.empty() ? 0 : 1));
  }

  // What the server prints, one file per server of this process.
  std::filesystem::path ServerLog() const {
    return std::filesystem::temp_directory_path() /
           ("karv-xvfb-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  }

  ChildProcess server_;
  std::string display_;
  int width_ = 0;
  int height_ = 0;
};
