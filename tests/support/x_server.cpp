#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

// Xvfb is up within a second on an idle machine; a busy one may take longer.
constexpr auto kStartDeadline = std::chrono::seconds(30);

// The server writes its display number and a newline once it takes
// connections; "" when it ends or the deadline passes first.
std::string ReadDisplayNumber(int fd) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + kStartDeadline;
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

}  // namespace

XServer::~XServer() {
  Kill();
  std::error_code ignored;
  std::filesystem::remove(ServerLog(), ignored);
}

bool XServer::Start(int width, int height) {
  width_ = width;
  height_ = height;
  std::error_code ignored;
  std::filesystem::remove(ServerLog(), ignored);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // -noreset: by default the server starts afresh whenever its last client
  // leaves, and a reset as one of the test's xdotool runs leaves drops the
  // connection a starting program is still setting up ("could not connect
  // to display").
  const bool started = server_.Start({"Xvfb", "-displayfd", std::to_string(STDOUT_FILENO), "-screen", "0",
                                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                                      "tcp", "-noreset"},
                                     InheritedEnvironment(), ServerLog(), fds[1]);
  ::close(fds[1]);
  display_ = started ? ReadDisplayNumber(fds[0]) : std::string();
  ::close(fds[0]);
  if (display_.empty()) server_.Kill();
  return !display_.empty();
}

std::vector<std::string> XServer::ProgramEnvironment() const {
  const char* set = std::getenv("ASAN_OPTIONS");
  const std::string asan = set ? set : "";
  return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb",
          "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "strict_string_checks=0"};
}

void XServer::Kill() { server_.Kill(); }

std::string XServer::Account() const {
  std::string account = "the X server " + display_ + (server_.Running() ? " runs" : " has ended");
  // A client that connected prints where the pointer is ("x:... y:...").
  if (!display_.empty())
    account += Xdotool({"getmouselocation"}).rfind("x:", 0) == 0 ? ", takes connections" : ", refuses connections";
  const std::string output = ReadText(ServerLog());
  return account + (output.empty() ? " and printed nothing" : "; it printed:\n" + output);
}

std::string XServer::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, InheritedEnvironment({"DISPLAY=" + display_}), std::chrono::seconds(30)).output;
}

void XServer::Click(int x, int y) const { Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }

void XServer::Type(const std::string& text) const { Xdotool({"type", "--delay", "20", text}); }

void XServer::Key(const std::string& key) const { Xdotool({"key", key}); }

std::string XServer::FindWindow(const std::string& program, const std::string& title) const {
  std::istringstream ids(Xdotool({"search", "--onlyvisible", "--classname", program}));
  for (std::string id; ids >> id;)
    if (Xdotool({"getwindowname", id}) == title + "\n") return id;
  return {};
}

void XServer::Focus(const std::string& window) const { Xdotool({"windowfocus", "--sync", window}); }

std::string XServer::Screenshot(const std::string& name) const {
  QString dir = qEnvironmentVariable("KARV_SHOTS_DIR");
  if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + "/x_shots";
  QDir().mkpath(dir);
  const std::string file = dir.toStdString() + "/" + name + ".png";
  const CommandResult taken = RunCommand({"ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size",
                                          std::to_string(width_) + "x" + std::to_string(height_), "-i", display_,
                                          "-frames:v", "1", "-y", file});
  return taken.exitCode == 0 ? " (screenshot: " + file + ")" : " (no screenshot)";
}

std::filesystem::path XServer::ServerLog() const {
  return std::filesystem::temp_directory_path() /
         ("karv-xvfb-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
}
