#pragma once
// A private PulseAudio daemon for the tests that listen to the program's
// sound, so they hear what an operator would on a machine without a sound
// card (CI runs as root with no sound device and no session daemon).
//
// The daemon runs from its own temporary folder (home, runtime and
// configuration folders, socket, cookie, log) with one null sink as its only
// and default sink and no module that needs hardware. Starting it points this
// process's sound clients at it (PULSE_SERVER, PULSE_COOKIE in the
// environment): start it before the first sound stream is made, since the
// client library reads them at every connection attempt, from the stream's
// own thread, and changing the environment beside a reader is not safe.
// Destroying it ends the daemon and removes the folder; a daemon
// whose test program dies is ended by the kernel (parent-death signal), and
// its folder is removed by the next start (its name holds the test
// program's process id).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

class SoundServer {
 public:
  // The null sink's format: the recording is the mix itself, not resampled.
  static constexpr int kSampleRate = 8000;
  static constexpr const char* kSinkName = "karv_probe";
  // A second sink of the same server, for a control client of the tests' own
  // beside the program (not the default: the program never plays there).
  static constexpr const char* kControlSinkName = "karv_control";

  // Starts the daemon and points this process at it; null with the reason in
  // *error (the daemon's log included) when it cannot.
  static std::unique_ptr<SoundServer> Start(std::string* error);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // The daemon killed at once (SIGTERM, then SIGKILL), and started again
  // later: the server away for a while. The program reaches the daemon
  // through a path of its own, which StartAgain makes when open is true,
  // and Open later: so a test can have its recording running (an idle null
  // sink takes up to 2 s to feed a new recording) before the program finds
  // the server back. The tests' own clients reach the daemon at once.
  void Kill();
  bool StartAgain(std::string* error, bool open = true);
  void Open();
  // While the server is away (from Kill to Open) the program's path takes
  // each connect and closes it at once, on a thread of this name (the
  // server's stand-in on the sound's way): the moments the program looked
  // for the server since the last Kill.
  static constexpr const char* kLooksThreadName = "sound-looks";
  std::vector<std::chrono::steady_clock::time_point> Looks() const;
  // The daemon stalled (SIGSTOP) and let go on (SIGCONT).
  void Pause();
  void Resume();

  // The daemon's process id, -1 while it is away (any thread may ask).
  pid_t DaemonPid() const { return daemon_.Pid(); }

  std::string MonitorName() const { return std::string(kSinkName) + ".monitor"; }
  std::string ControlMonitorName() const { return std::string(kControlSinkName) + ".monitor"; }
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
  bool MakeProbeSinkDefault(std::string* error);
  // Plays silence into the probe sink for as long as the daemon runs.
  bool KeepProbeSinkAwake(std::string* error);

  std::filesystem::path folder_;
  std::filesystem::path DaemonSocket() const { return folder_ / "daemon-socket"; }
  std::filesystem::path ProgramSocket() const { return folder_ / "native"; }

  std::string address_;  // "unix:<the program's socket>", as PULSE_SERVER takes it
  class LookCounter;
  std::unique_ptr<LookCounter> away_;  // from Kill to Open
  std::vector<std::chrono::steady_clock::time_point> looks_;  // of the last time away
  ChildProcess daemon_;
  // An idle null sink sleeps in blocks of 2 s: a recording, or a stream,
  // that starts then waits that long. A client playing silence at a short
  // latency keeps it running, as a sound card runs on a desktop.
  ChildProcess keepAwake_;
};
