#pragma once
// The control of a listening test: what the machine did to the sound's way
// while the test listened, so that a fault can be told the program's or the
// machine's (listening_verdict.h has the rules).
// - An independent client of the same sound server (pacat) plays a steady
//   tone into the server's second sink over the same seconds, and that sink
//   is recorded the same way: where the control tone breaks, the server (or
//   the whole machine) starved, and that is a hold of the server.
// - A thread of the test program looks every 10 ms at the threads on the
//   sound's way (this process's user-interface thread and its threads named
//   "karv-...", the test's feed among them, and every thread of the sound
//   server; the user-interface thread too where the sound is asked for
//   there): from the kernel's scheduler statistics and each thread's state
//   it notes the holds, stretches in which a thread was ready to run but
//   kept off a processor, or in uninterruptible sleep.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "listening_verdict.h"
#include "sound_recorder.h"
#include "sound_server.h"

class ListeningControl {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kHertz = 500;

  // Whether the user-interface thread is on the sound's way (it asks for
  // beeps, opens files), not only the sound's own threads.
  enum class Way { kSoundThreads, kWithUserInterface };

  explicit ListeningControl(SoundServer& server, Way way = Way::kSoundThreads);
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

 private:
  void Watch();
  // The watched threads' spans of one kind, added to spans, between from and to, in time order.
  std::vector<listening::Span> Within(std::vector<listening::Span> spans,
                                      std::vector<listening::Span> (listening::HoldFinder::*of)() const,
                                      Clock::time_point from, Clock::time_point to);
  std::vector<listening::Span> ToneBreaks() const;

  SoundServer& server_;
  const Way way_;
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
};
