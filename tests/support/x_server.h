#pragma once
// An X server of the test's own (Xvfb), for a program that must run on a
// real display: the server takes the first free display number and names it
// (-displayfd), so tests running at the same time never share one. Killing
// it is how a test takes the display away from a program.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "child_process.h"

class XServer {
 public:
  // Starts the server with one screen of width x height and waits until it
  // takes connections; false when it could not (no Xvfb installed, say).
  bool Start(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    // The writing end goes to the server; the test keeps only the reading end.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const bool started = server_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                        std::to_string(width) + "x" + std::to_string(height) + "x24",
                                        "-nolisten", "tcp"},
                                       {}, "/dev/null");
    ::close(fds[1]);
    if (started) display_ = ReadDisplayNumber(fds[0]);
    ::close(fds[0]);
    if (display_.empty()) server_.Kill();
    return !display_.empty();
  }

  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }
  // The display goes away at once, as when the X server dies.
  void Kill() { server_.Kill(); }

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

  ChildProcess server_;
  std::string display_;
};
