/*
 * Runs a private pulseaudio daemon in a temporary folder, with two null sinks and a socket of its
 * own. Clients of this process reach it through a second "program" socket that Open makes as a
 * link to the daemon's socket. Kill replaces that link with a LookCounter, which records each
 * connection attempt while the daemon is gone. StartAgain then relaunches the daemon and Open
 * swaps the link back in. Helper tools (pactl, pacat, parec) use ClientEnvironment, which names
 * the daemon's socket directly, so they work whichever socket the program sees.
 */
#include "sound_server.h"

#include "thread_name.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The daemon is up within a second on an idle machine; a sanitizer build on a
// loaded two-core machine may take many times that.
constexpr auto kStartDeadline = std::chrono::seconds(60);

}  // namespace

// A listening socket in the program's path that takes every connect, notes
// when, and closes it: a server that is not there yet, as the program sees it.
class SoundServer::LookCounter {
 public:
  // If socket, bind or listen fails, no thread starts and Looks stays empty.
  explicit LookCounter(const fs::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled, so a path cut to fit sun_path still ends in a terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 16) != 0)
      return;
    thread_ = std::thread([this] { Take(); });
  }
  ~LookCounter() {
    // Take re-checks `stop_` after each 10 ms poll, so the join waits about that long at most.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    std::error_code ec;
    // Removing the socket file lets Open create its link at this path.
    fs::remove(path_, ec);
  }
  std::vector<std::chrono::steady_clock::time_point> Looks() const {
    std::lock_guard lock(lock_);
    return looks_;
  }

 private:
  void Take() {
    NameThisThread(kLooksThreadName);
    while (!stop_) {
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, 10) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      {
        std::lock_guard lock(lock_);
        looks_.push_back(std::chrono::steady_clock::now());
      }
      ::close(client);
    }
  }

  fs::path path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::vector<std::chrono::steady_clock::time_point> looks_;
  std::thread thread_;
};

std::unique_ptr<SoundServer> SoundServer::Start(std::string* error) {
  RemoveStaleFolders();
  std::unique_ptr<SoundServer> server(new SoundServer);
  // The pid lets a later run's RemoveStaleFolders tell whether the folder's owner still exists;
  // mkdtemp replaces the X's.
  const std::string name = std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  std::string pattern = (fs::temp_directory_path() / name).string();
  if (!::mkdtemp(pattern.data())) {
    *error = std::string("cannot make a folder for the sound server: ") + std::strerror(errno);
    return nullptr;
  }
  server->folder_ = pattern;
  server->address_ = "unix:" + server->ProgramSocket().string();
  // On failure the unique_ptr's destructor stops any children and removes the folder.
  if (!server->StartAgain(error)) return nullptr;  // the destructor cleans up
  // Qt's sound backend and every other client of this process.
  ::setenv("PULSE_SERVER", server->address_.c_str(), 1);
  ::setenv("PULSE_COOKIE", (server->folder_ / "client-cookie").c_str(), 1);
  return server;
}

void SoundServer::RemoveStaleFolders() {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kFolderPrefix, 0) != 0) continue;
    // atol stops at the '-' after the pid. A folder is removed only on ESRCH (no such process);
    // EPERM means the owner exists, so its folder is kept.
    const pid_t owner = pid_t(std::atol(name.c_str() + std::strlen(kFolderPrefix)));
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

void SoundServer::Kill() {
  std::error_code ec;
  // bind fails on an existing path, so the link must go before the counter binds.
  fs::remove(ProgramSocket(), ec);
  away_.reset();
  away_ = std::make_unique<LookCounter>(ProgramSocket());
  daemon_.Signal(SIGCONT);  // a stalled daemon ends too
  daemon_.Stop(std::chrono::milliseconds(0));
  keepAwake_.Stop();
}

bool SoundServer::StartAgain(std::string* error, bool open) {
  std::error_code ec;
  // After Kill, the counter keeps the program socket, so attempts made during the restart are
  // still counted.
  if (!away_) fs::remove(ProgramSocket(), ec);
  // The daemon would otherwise fail to bind its socket.
  fs::remove(DaemonSocket(), ec);  // a killed daemon leaves its socket behind
  // pactl and pacat are clients, so they run only once the daemon accepts connections.
  if (!Launch(error) || !WaitUntilListening(error) || !MakeProbeSinkDefault(error) || !KeepProbeSinkAwake(error))
    return false;
  // With open false, the program keeps seeing no server until the test calls Open.
  if (open) Open();
  return true;
}

void SoundServer::Open() {
  // Taken before the counter is destroyed, so Looks still reports those attempts afterwards.
  looks_ = Looks();
  away_.reset();
  std::error_code ec;
  fs::create_symlink(DaemonSocket(), ProgramSocket(), ec);
}

std::vector<std::chrono::steady_clock::time_point> SoundServer::Looks() const {
  return away_ ? away_->Looks() : looks_;
}

bool SoundServer::KeepProbeSinkAwake(std::string* error) {
  // Zeros from /dev/zero are silence in s16le, giving the probe sink a constant stream.
  if (keepAwake_.Start({"pacat", "--playback", std::string("--device=") + kSinkName, "--raw", "--format=s16le",
                        "--channels=1", "--rate=" + std::to_string(kSampleRate), "--latency-msec=20", "/dev/zero"},
                       ClientEnvironment(), folder_ / "keep-awake.log"))
    return true;
  *error = "cannot run pacat (is pulseaudio-utils installed?)";
  return false;
}

// SIGSTOP freezes the daemon until Resume sends SIGCONT.
void SoundServer::Pause() { daemon_.Signal(SIGSTOP); }

void SoundServer::Resume() { daemon_.Signal(SIGCONT); }

bool SoundServer::MakeProbeSinkDefault(std::string* error) {
  const CommandResult pactl =
      RunCommand({"pactl", "set-default-sink", kSinkName}, ClientEnvironment(), kStartDeadline);
  if (pactl.exitCode == 0) return true;
  *error = "pactl set-default-sink failed: " + pactl.output;
  return false;
}

bool SoundServer::Launch(std::string* error) {
  for (const char* sub : {"home", "runtime", "config"}) fs::create_directories(folder_ / sub);
  const std::string sink = std::string("module-null-sink sink_name=") + kSinkName + " format=s16le rate=" +
                           std::to_string(kSampleRate) + " channels=1";
  const std::string control = std::string("module-null-sink sink_name=") + kControlSinkName +
                              " format=s16le rate=" + std::to_string(kSampleRate) + " channels=1";
  // Anonymous auth lets clients connect without matching the daemon's cookie.
  const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + DaemonSocket().string();
  // Root may run a per-user daemon (--system=no) once it is told so; no
  // realtime or nice games on a shared machine, no CPU limiter that could end
  // it on a loaded one, no shared memory left behind, no D-Bus session.
  const std::vector<std::string> argv = {
      "pulseaudio", "-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1", "--use-pid-file=no",
      "--realtime=no", "--high-priority=no", "--no-cpu-limit=yes", "--disable-shm=yes", "--log-target=stderr",
      "--log-level=notice", "-L", sink, "-L", control, "-L", native};
  const char* path = std::getenv("PATH");
  // The bus address names a path that is never created, so no real session bus is reached.
  const std::vector<std::string> env = {
      std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
      "HOME=" + (folder_ / "home").string(),
      "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
      "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder_ / "no-bus").string(),
  };
  if (daemon_.Start(argv, env, folder_ / "daemon.log")) return true;
  *error = "cannot run pulseaudio (is it installed?)";
  return false;
}

// Polls every 20 ms with a fresh connect. It checks first that the daemon is alive, so an early
// exit reports its log instead of waiting for the deadline.
bool SoundServer::WaitUntilListening(std::string* error) {
  const fs::path socketPath = DaemonSocket();
  const auto limit = std::chrono::steady_clock::now() + kStartDeadline;
  for (;;) {
    if (!daemon_.Running()) {
      *error = "pulseaudio ended at start-up:\n" + ReadText(folder_ / "daemon.log");
      return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool listening = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) ::close(fd);
    if (listening) return true;
    if (std::chrono::steady_clock::now() >= limit) {
      *error = "pulseaudio did not listen on " + socketPath.string() + ":\n" + ReadText(folder_ / "daemon.log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> SoundServer::ClientEnvironment() const {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "HOME=" + (folder_ / "home").string(),
          "PULSE_SERVER=unix:" + DaemonSocket().string(), "PULSE_COOKIE=" + (folder_ / "client-cookie").string()};
}

// The counter goes first so its thread is joined. The folder is removed last, after both children,
// and only if mkdtemp ever named it.
SoundServer::~SoundServer() {
  away_.reset();
  keepAwake_.Stop();
  daemon_.Stop();
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}
