#pragma once
// The control of a listening test: an independent client of the same sound
// server (pacat) plays a steady tone into the server's second sink over the
// same seconds, and that sink is recorded the same way. A break in the
// program's sound that the control shows too (near the same moment) is the
// machine's (the server or the recording starved), not the program's: the
// test measures again or reports the run as not judged; a break the control
// does not show is the program's.
#include <chrono>
#include <memory>
#include <string>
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

  explicit ListeningControl(SoundServer& server);
  ~ListeningControl();

  // Starts the tone and its recording; false with the reason.
  bool Start(std::string* error);
  void Stop();

  // Where the control tone broke up (a silent slice or a jump) between from
  // and to, as moments on the steady clock.
  std::vector<Clock::time_point> Breaks(Clock::time_point from, Clock::time_point to) const;
  // Whether the control broke within kNear of t.
  bool BrokeNear(Clock::time_point t) const;
  // The breaks found by the last Breaks call, for a message.
  std::string Describe(Clock::time_point origin) const;

 private:
  SoundServer& server_;
  SoundRecorder recorder_;
  ChildProcess pacat_;
  mutable std::vector<Clock::time_point> breaks_;
};
