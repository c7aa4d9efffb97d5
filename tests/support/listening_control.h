#pragma once
// The control of a listening test: what the machine did to the sound's way
// while the test listened, so that a fault can be told the program's or the
// machine's (listening_verdict.h has the rules).
// - An independent client of the same sound server (pacat) plays a steady
//   tone into the server's second sink over the same seconds, and that sink
//   is recorded the same way: where the control tone breaks, the server (or
//   the whole machine) starved, and that is a hold of the server.
// - A thread of the test program looks every 10 ms at the threads on the
//   sound's way (the ones of this process the test names, the user-interface
//   thread where the sound is asked for there, and the sound server's main
//   thread and the thread of the sink the program plays to, or while the
//   server is away the test's thread that takes the program's looks for
//   it), and at control threads of its own beside them, one kept to each
//   processor: from the kernel's scheduler statistics and each thread's
//   state it notes the holds, stretches in which a thread was kept from
//   running as long as the control on the processor it was queued on was,
//   or in uninterruptible sleep the machine imposed. A crowded processor
//   keeps whatever is queued on it waiting, while the others run freely: a
//   control elsewhere does not share that wait.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control_thread.h"
#include "listening_verdict.h"
#include "sound_recorder.h"
#include "sound_server.h"

// The threads the tests' sounds pass, by name.
namespace sound_way {
// Live sound: the test's feed (a DVR's receive thread), the sound thread and its stream's.
inline const std::vector<std::string> kLive = {"karv-feed", "karv-audio", "karv-sound"};
// A file's sound: its loader and play thread, the sound thread and its stream's.
inline const std::vector<std::string> kFile = {"karv-load", "karv-play", "karv-audio", "karv-sound"};
}  // namespace sound_way

class ListeningControl {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kHertz = 500;

  // The threads of this process the test's sound passes, by name, and
  // whether the user-interface thread is one (it asks for beeps, opens files).
  struct Way {
    std::vector<std::string> threads;
    bool userInterface = false;
  };

  ListeningControl(SoundServer& server, Way way);
  ~ListeningControl();

  // Starts the tone, its recording and the looks; false with the reason.
  // Called again after the server was killed and started again, it starts
  // the tone and its recording anew and keeps the holds noted so far.
  bool Start(std::string* error);
  void Stop();

  // Every hold noted between from and to: the threads' and the control
  // tone's breaks (from its first slice on: the tone takes a moment to start).
  std::vector<listening::Span> Holds(Clock::time_point from, Clock::time_point to);
  // The stretches a thread on the sound's way was busy with its own work
  // between from and to: the program's time, told in the account of a fault
  // no hold explains.
  std::vector<listening::Span> Busy(Clock::time_point from, Clock::time_point to);
  // The stretches a thread on the way was kept from running of its own
  // making: told in the account too.
  std::vector<listening::Span> OwnWaits(Clock::time_point from, Clock::time_point to);
  // Each look's wait for a processor that the control shared, too short to
  // be a hold: what delays a sound on a machine that is busy throughout.
  std::vector<listening::Span> ShortWaits(Clock::time_point from, Clock::time_point to);
  // How long the controls on the processors the named thread of the way was
  // on were kept from running between from and to (as the looks tell it,
  // every 10 ms); the control on the test's processors where the thread was
  // not watched over the whole stretch.
  Clock::duration ControlHeld(Clock::time_point from, Clock::time_point to, const std::string& thread);

 private:
  void Watch();
  // The watched threads' spans of one kind, added to spans, between from and to, in time order.
  std::vector<listening::Span> Within(std::vector<listening::Span> spans,
                                      std::vector<listening::Span> (listening::HoldFinder::*of)() const,
                                      Clock::time_point from, Clock::time_point to);
  std::vector<listening::Span> ToneBreaks() const;

  SoundServer& server_;
  const Way way_;
  ControlThread control_;  // at the test's priority, on its processors
  // One kept to each processor the test may run on; null for the others.
  std::vector<std::unique_ptr<ControlThread>> onProcessor_;
  SoundRecorder recorder_;
  ChildProcess pacat_;
  // Breaks of the control tone in the recordings that ended (a restart).
  std::vector<listening::Span> earlierBreaks_;
  Clock::time_point recordingFrom_{};

  std::thread watcher_;
  std::atomic<bool> watching_{false};
  std::mutex holdLock_;
  // Per watched thread (its /proc folder), and kept when it is gone.
  std::map<std::string, listening::HoldFinder> threads_;  // guarded by holdLock_
  using Counts = std::vector<std::pair<Clock::time_point, std::int64_t>>;
  Counts controlHeld_;  // the control on the test's processors, at each look; guarded by holdLock_
  // Per watched thread of the program's (its /proc folder): its name, and
  // at each look the controls' count on the processors it was on (its
  // looks' controlHeld). Guarded by holdLock_.
  std::map<std::string, std::pair<std::string, Counts>> controlWhereItWas_;
};
