#pragma once
// A listening test judged against its control. The test listens (a run) and
// notes each fault it heard with the moments it spans, instead of failing at
// once; beside the run a ListeningControl plays its own tone through the same
// server and watches whether the machine held the program back. A fault that
// the control shows too is the machine's (a starved server, recorder or
// process): the run is made again, and after kListeningRuns such runs the
// test is reported as not judged, never passed. A fault the control does not
// show fails the test.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "listening_control.h"

class ListeningRun {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ListeningRun(ListeningControl& control) : control_(control) {}

  // Notes a fault heard between from and to unless ok; returns ok.
  bool Check(bool ok, Clock::time_point from, Clock::time_point to, const std::string& what);
  bool Check(bool ok, Clock::time_point at, const std::string& what) { return Check(ok, at, at, what); }
  // What the run heard, for the message of a fault (a track of tones).
  void Heard(std::string text) { heard_ = std::move(text); }
  // The run could not stand for the case (the test's own feed fell behind a
  // DVR's pace): the faults it heard are the machine's.
  void MachineWasSlow(const std::string& why) { slow_ += why + "\n"; }
  // After the server was killed and started again.
  bool RestartControl(std::string* error) { return control_.Start(error); }

  struct Fault {
    Clock::time_point from, to;
    std::string what;
  };
  const std::vector<Fault>& Faults() const { return faults_; }
  const std::string& HeardText() const { return heard_; }
  const std::string& Slow() const { return slow_; }

 private:
  ListeningControl& control_;
  std::vector<Fault> faults_;
  std::string heard_, slow_;
};

// How many runs are made before a test whose every fault was the machine's
// is reported as not judged.
constexpr int kListeningRuns = 3;

// Makes up to kListeningRuns runs of listen, each beside a fresh control, and
// judges them; the caller's test is failed or skipped from here (call it
// last in the test). listen starts its own recording and program parts each
// time, and may use gtest assertions for what does not depend on timing.
void JudgeListening(SoundServer& server, const std::function<void(ListeningRun&)>& listen);
