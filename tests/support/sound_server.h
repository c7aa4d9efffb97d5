#pragma once
// A private PulseAudio daemon for the tests that listen to the program's
// sound, so they hear what an operator would on a machine without a sound
// card (CI runs as root with no sound device and no session daemon).
//
// The daemon runs from its own temporary folder (home, runtime and
// configuration folders, socket, cookie, log) with one null sink as its only
// and default sink and no module that needs hardware. Starting it points this
// process's sound clients at it (PULSE_SERVER, PULSE_COOKIE): start it before
// the first QMediaDevices use, since Qt connects to the sound server once per
// process. Destroying it ends the daemon and removes the folder; a daemon
// whose test program dies is ended by the kernel (parent-death signal), and
// its folder is removed by the next start (its name holds the test
// program's process id).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A child program: started with fork and exec (the child only sets its
// parent-death signal and its descriptors before exec), ended with SIGTERM,
// a deadline, then SIGKILL.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is looked up in PATH. stdoutFd (when >= 0) becomes the child's
  // standard output; standard error goes to the file errorLog.
  bool Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int stdoutFd,
             const std::filesystem::path& errorLog, std::string* error);
  // Whether the child has ended (it is then reaped).
  bool Ended();
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
};

class SoundServer {
 public:
  // The null sink's format: the recording is the mix itself, not resampled.
  static constexpr int kSampleRate = 8000;
  static constexpr const char* kSinkName = "karv_probe";

  // Starts the daemon and points this process at it; null with the reason in
  // *error (the daemon's log included) when it cannot.
  static std::unique_ptr<SoundServer> Start(std::string* error);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // Ends the daemon and starts a new one in its place, as when a desktop's
  // sound server restarts: clients lose their streams and connect again.
  bool Restart(std::string* error);

  std::string MonitorName() const { return std::string(kSinkName) + ".monitor"; }
  // The environment of a sound client the tests run themselves (parec).
  std::vector<std::string> ClientEnvironment() const;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  static constexpr const char* kFolderPrefix = "karv-sound-";

  SoundServer() = default;
  // Removes the folders of test programs that are gone.
  static void RemoveStaleFolders();
  bool Launch(std::string* error);
  bool WaitUntilListening(std::string* error);

  std::filesystem::path folder_;
  std::string address_;  // "unix:<socket>", as PULSE_SERVER takes it
  ChildProcess daemon_;
};
