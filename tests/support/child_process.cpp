/*
 * Runs programs in child processes with fork and exec, and tracks one child by its pid. Start
 * builds everything the child needs before the fork, and uses a close-on-exec pipe to learn
 * whether exec failed. Running, Wait, Hold and Catches look at that pid, and Wait or Kill reaps it
 * and resets it to -1. RunCommand combines these with a temporary log file to collect a command's
 * output and exit code.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// The pointers point into strings, so strings must outlive the result; the trailing nullptr ends
// the array as exec requires.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> variables = changes;
  for (char** e = environ; *e; ++e) {
    const char* equals = std::strchr(*e, '=');
    // The length includes the '=', so "HOME=/x" compares only "HOME=" and does not match
    // "HOMEDIR=". An entry without '=' is compared whole.
    const std::size_t name = equals ? std::size_t(equals - *e) + 1 : std::strlen(*e);
    bool replaced = false;
    // An inherited variable that a change names is dropped; the changes come first in the result.
    for (const std::string& v : changes) replaced |= v.compare(0, name, *e, name) == 0;
    if (!replaced) variables.emplace_back(*e);
  }
  return variables;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::filesystem::path& log, int output, const std::filesystem::path& folder) {
  Stop();
  if (argv.empty()) return false;
  // Everything the child needs is made before the fork: after it, only calls
  // that are safe in the child of a threaded program.
  std::vector<std::string> args = argv;
  std::vector<std::string> variables = environment;
  const std::vector<char*> cargs = CStrings(args);
  const std::vector<char*> cenv = CStrings(variables);
  // With close-on-exec, the program only keeps the log as the standard descriptors dup2 copies it
  // to.
  const int logFd = log.empty() ? -1 : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (!log.empty() && logFd < 0) return false;
  // Closed by a successful exec; a failed one writes its errno there.
  int execFailed[2];
  // The write end closes on a successful exec, so the parent's read gets end of file (0 bytes).
  if (::pipe2(execFailed, O_CLOEXEC) != 0) {
    if (logFd >= 0) ::close(logFd);
    return false;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl, the death signal would never come.
    if (::getppid() != parent) ::_exit(127);  // the test program is already gone
    if (logFd >= 0) {
      ::dup2(logFd, STDOUT_FILENO);
      ::dup2(logFd, STDERR_FILENO);
    }
    // Done after the log's dup2, so standard output goes to output while standard error stays in
    // the log.
    if (output >= 0) ::dup2(output, STDOUT_FILENO);
    // A failed chdir falls through and reports its errno, like a failed exec.
    if (folder.empty() || ::chdir(folder.c_str()) == 0) ::execvpe(cargs[0], cargs.data(), cenv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t told = ::write(execFailed[1], &error, sizeof error);
    ::_exit(127);
  }
  if (logFd >= 0) ::close(logFd);
  ::close(execFailed[1]);
  int error = 0;
  ssize_t got;
  // Blocks until the child either execs or writes its errno.
  while ((got = ::read(execFailed[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(execFailed[0]);
  if (pid < 0) return false;
  // Reaps the child that failed to exec, so it does not remain a zombie.
  if (got > 0) {
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  pid_ = pid;
  return true;
}

bool ChildProcess::Running() const {
  const pid_t pid = pid_;
  if (pid <= 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves the end for Wait to collect, and si_pid stays 0 while the child runs because
  // info starts zeroed.
  return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    // Any error except EINTR also forgets the child, and status is returned as it stands, 0.
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    // Polls every 5 ms until the end or the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

void ChildProcess::Signal(int signal) const {
  const pid_t pid = pid_;
  if (pid > 0) ::kill(pid, signal);
}

bool ChildProcess::Hold() const {
  const pid_t pid = pid_;
  if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves the stop uncollected.
  return ::waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOWAIT) == 0 && info.si_code == CLD_STOPPED;
}

bool ChildProcess::Catches(int signal) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return;
  Signal(SIGTERM);
  // Kill is called only when the end did not come within grace.
  if (!Wait(grace)) Kill();
}

void ChildProcess::Kill() {
  const pid_t pid = pid_;
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // Cleared only after waitpid has reaped the child.
  pid_ = -1;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasSanitizerReport(const std::string& output) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                           "WARNING: ThreadSanitizer", "DEADLYSIGNAL"})
    if (output.find(mark) != std::string::npos) return true;
  return false;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout) {
  CommandResult result;
  std::string log = (std::filesystem::temp_directory_path() / "karv-command-XXXXXX").string();
  // mkstemp fills in the XXXXXX and creates the file; only its name is needed afterwards, so the
  // descriptor is closed.
  const int fd = ::mkstemp(log.data());
  if (fd < 0) return result;
  ::close(fd);
  ChildProcess child;
  if (child.Start(argv, environment, log)) {
    const std::optional<int> status = child.Wait(timeout);
    // Only a normal exit sets exitCode; a child ended by a signal leaves -1.
    if (status && WIFEXITED(*status)) result.exitCode = WEXITSTATUS(*status);
    // Does nothing when Wait has already collected the end, because pid_ is then -1.
    child.Kill();  // one that took too long
  }
  result.output = ReadText(log);
  std::error_code ignored;
  std::filesystem::remove(log, ignored);
  return result;
}
