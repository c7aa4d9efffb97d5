/*
 * Launches Xvfb through ChildProcess and tells it to write its display number to a pipe. Start
 * then waits for that number and names the display ":N" from it. Xvfb's output goes to a log file
 * named by this process's id. Start quotes the log when Xvfb fails, and the destructor stops the
 * server and then deletes the log.
 */
#include "xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

// The child gets a copy of this process's whole environment.
extern char** environ;

namespace {

// Xvfb is up within a second on an idle machine; a busy one may take longer.
constexpr auto kStartDeadline = std::chrono::seconds(30);

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The display number Xvfb writes once it takes connections ("N\n"); empty
// when it ends or the deadline passes first.
std::string ReadDisplayNumber(int fd) {
  std::string text;
  const auto limit = std::chrono::steady_clock::now() + kStartDeadline;
  // Each poll waits only for the time that is left. A poll that times out or is interrupted loops
  // back, and the deadline check then ends the wait.
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A result of 0 means every write end is closed, so Xvfb ended without writing a number.
    if (n <= 0) return {};
    text.append(buffer, std::size_t(n));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

std::unique_ptr<XvfbDisplay> XvfbDisplay::Start(std::string* error) {
  std::unique_ptr<XvfbDisplay> display(new XvfbDisplay);
  display->log_ = std::filesystem::temp_directory_path() / ("karv-xvfb-" + std::to_string(::getpid()) + ".log");
  int fds[2];
  // The write end goes to Spawn and is closed here right afterwards. As a result, when Xvfb exits,
  // the read end sees end of file at once instead of waiting out the 30 s deadline.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = "pipe failed";
    return nullptr;
  }
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  const bool spawned = display->server_.Spawn(
      {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, environment,
      fds[1], display->log_, error);
  ::close(fds[1]);
  const std::string number = spawned ? ReadDisplayNumber(fds[0]) : std::string();
  ::close(fds[0]);
  if (!spawned) return nullptr;
  if (number.empty()) {
    *error = "Xvfb did not start (is the xvfb package installed?): " + ReadAll(display->log_);
    return nullptr;
  }
  // For example, the text "1" becomes ":1".
  display->name_ = ":" + number;
  return display;
}

XvfbDisplay::~XvfbDisplay() {
  // The server is stopped before its log file is deleted.
  server_.Stop();
  std::error_code ignored;
  std::filesystem::remove(log_, ignored);
}
