#pragma once
// A program a test or a benchmark runs in a process of its own. It is
// started with fork and exec: the child only sets its parent-death signal,
// its folder and its descriptors before the exec, in memory of its own
// (QProcess's child runs intercepted calls in memory it shares with the
// test, which leaves ThreadSanitizer blind to the test's locks). A child
// whose test program dies is sent SIGTERM by the kernel; that signal comes
// when the thread that started the child ends, so children are started from
// a thread that outlives them.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// This process's environment, where each "NAME=value" of changes replaces or
// adds that variable.
std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& changes = {});

class ChildProcess {
 public:
  ChildProcess() = default;
  // One still running is stopped.
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (a path, or a name looked up in PATH) with environment as
  // its whole environment, in folder (else in this process's). Its standard
  // output and error are appended to log when one is named, else they are
  // this process's; its standard output goes to the descriptor output
  // instead when that is >= 0 (a pipe's writing end). Descriptors that are
  // not close-on-exec are inherited as usual. A child still running is
  // stopped first. False when the program could not be started.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = InheritedEnvironment(),
             const std::filesystem::path& log = {}, int output = -1, const std::filesystem::path& folder = {});

  // The child's process id, -1 when there is none (any thread may ask).
  pid_t Pid() const { return pid_; }
  // Started and not ended yet; an end is left for Wait to collect.
  bool Running() const;
  // Waits up to timeout for the end: its wait status (WIFEXITED...), or
  // nullopt while it still runs or when there is no child.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Sends signal to the child (nothing when there is none).
  void Signal(int signal) const;
  // Holds it (SIGSTOP) and waits until it is held; false when it was not.
  bool Hold() const;
  // Whether it has a handler of its own for signal now (SigCgt of /proc).
  bool Catches(int signal) const;
  // SIGTERM, up to grace for the end, then SIGKILL.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
  // SIGKILL at once, and the end collected.
  void Kill();

 private:
  std::atomic<pid_t> pid_{-1};
};

// The whole text of a file (a child's output); "" when it can't be read.
std::string ReadText(const std::filesystem::path& file);

// Whether a program's output holds a report of AddressSanitizer,
// LeakSanitizer, UndefinedBehaviorSanitizer or ThreadSanitizer, or a crash
// one of them caught.
bool HasSanitizerReport(const std::string& output);

struct CommandResult {
  int exitCode = -1;   // -1 when it could not run, was killed or took longer than its timeout
  std::string output;  // standard output and error together
};

// Runs a short command to its end.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = InheritedEnvironment(),
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));
