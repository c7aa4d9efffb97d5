#pragma once
// A program a test runs in a process of its own, through posix_spawn: the
// child runs only the C library's own code before the exec (QProcess's
// child runs intercepted calls in memory it shares with the test, which
// leaves ThreadSanitizer blind to the test's locks). Its output (stdout and
// stderr) goes to a file when one is named, else to the test's.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // One still running is killed.
  ~ChildProcess() { Kill(); }

  // Starts argv[0] (a path, or a name looked up in PATH) with this process's
  // environment, where each "NAME=value" of environment replaces or adds
  // that variable, in folder (else in this process's). Descriptors that are
  // not close-on-exec are inherited as usual. False when it could not start.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
             const std::filesystem::path& output = {}, const std::filesystem::path& folder = {}) {
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e; ++e) {
      const char* equals = std::strchr(*e, '=');
      const std::size_t name = equals ? std::size_t(equals - *e) + 1 : std::strlen(*e);
      bool replaced = false;
      for (const std::string& v : environment) replaced |= v.compare(0, name, *e, name) == 0;
      if (!replaced) variables.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int failed = posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) pid_ = -1;
    return pid_ > 0;
  }

  pid_t Pid() const { return pid_; }
  // Started and not ended yet; an end is left for Wait to collect.
  bool Running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  // Waits up to timeout for the end: its wait status (WIFEXITED...), or
  // nullopt while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        pid_ = -1;
        return status;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  void Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  // Holds it (SIGSTOP) and waits until it is held; false when it was not.
  bool Hold() const {
    if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0) return false;
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid_), &info, WSTOPPED | WNOWAIT) == 0 && info.si_code == CLD_STOPPED;
  }

  // Whether it has a handler of its own for signal now (SigCgt of /proc).
  bool Catches(int signal) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The whole text of a file (a child's output); "" when it can't be read.
inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a program's output holds a report of AddressSanitizer,
// LeakSanitizer, UndefinedBehaviorSanitizer or ThreadSanitizer, or a crash
// one of them caught.
inline bool HasSanitizerReport(const std::string& output) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                           "WARNING: ThreadSanitizer", "DEADLYSIGNAL"})
    if (output.find(mark) != std::string::npos) return true;
  return false;
}

// Runs a short command to its end: its exit code, or -1 when it could not
// run, was killed or took longer than timeout.
inline int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  ChildProcess child;
  if (!child.Start(argv, environment)) return -1;
  const std::optional<int> status = child.Wait(timeout);
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}
