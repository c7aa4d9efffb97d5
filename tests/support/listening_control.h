#pragma once
// The control of a listening test: an independent client of the same sound
// server (pacat) plays a steady tone into the server's second sink over the
// same seconds, and that sink is recorded the same way. Beside it, a thread
// of the test program wakes every 5 ms and notes when the machine held the
// program back: its own wake-up came late (the process was not run), or one
// of the program's sound threads (named "karv-..."), its user-interface
// thread or a thread of the sound server waited for a processor for a good
// part of a short window (its run-queue time, from the kernel's scheduler
// statistics). A break in the program's sound that the control
// shows too (near the same moment), or that follows such a hold, is the
// machine's (the server, the recording or the process starved), not the
// program's: the test measures again or reports the run as not judged; any
// other break is the program's.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sound_recorder.h"
#include "sound_server.h"

class ListeningControl {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kHertz = 500;
  // A program break this near a control break counts as the same.
  static constexpr auto kNear = std::chrono::milliseconds(80);
  // A wake-up this late is a stall of the process, and so is a sound thread
  // that waited for a processor this long within kHeldWindow; a break up to
  // kAfterStall after one (the sound device's buffer running out) is the
  // machine's.
  static constexpr auto kStall = std::chrono::milliseconds(50);
  static constexpr auto kHeldWindow = std::chrono::milliseconds(100);
  static constexpr auto kAfterStall = std::chrono::milliseconds(300);

  explicit ListeningControl(SoundServer& server);
  ~ListeningControl();

  // Starts the tone and its recording; false with the reason. Called again
  // after the server was killed and started again, it starts them anew and
  // keeps the stalls noted so far.
  bool Start(std::string* error);
  void Stop();

  // Where the control tone broke up (a silent slice or a jump) between from
  // and to, as moments on the steady clock; from its first slice on (the
  // tone takes a moment to start).
  std::vector<Clock::time_point> Breaks(Clock::time_point from, Clock::time_point to) const;
  // Whether the control broke within kNear of [from, to] (found by the last
  // Breaks call), or the process stalled so that a break there follows.
  bool BrokeNear(Clock::time_point from, Clock::time_point to) const;
  bool BrokeNear(Clock::time_point t) const { return BrokeNear(t, t); }
  // The breaks found by the last Breaks call, for a message.
  std::string Describe(Clock::time_point origin) const;

 private:
  SoundServer& server_;
  SoundRecorder recorder_;
  ChildProcess pacat_;
  mutable std::vector<Clock::time_point> breaks_;
  // When the machine held the program back, and how.
  struct Stall {
    Clock::time_point from, to;
    std::string what;
  };
  void WatchWakeUps();
  void NoteStall(Clock::time_point from, Clock::time_point to, const std::string& what);
  std::thread watcher_;
  std::atomic<bool> watching_{false};
  mutable std::mutex stallLock_;
  std::vector<Stall> stalls_;
};
