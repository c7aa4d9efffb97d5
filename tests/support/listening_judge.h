#pragma once
// A listening test judged against its control. The test listens (a run) and
// notes each fault it heard, of its kind, instead of failing at once; beside
// the run a ListeningControl notes where the machine held the sound's way
// back. Each fault is then judged by the rules of listening_verdict.h:
// - a fault the machine does not explain fails the test, whatever the
//   other runs hear;
// - a run whose every fault the machine explains is made again, and after
//   kListeningRuns such runs the test is reported NOT JUDGED: skipped, and
//   the test program ends with the exit status that ctest shows as not run
//   (kNotJudgedExitStatus), so it is never passed over in silence;
// - a run with no fault passes.
// A limit on a time is checked over several trials in one run, each its own
// check: the worst counts.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "listening_control.h"
#include "listening_verdict.h"

class ListeningRun {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ListeningRun(ListeningControl& control) : control_(control) {}

  // Each check notes a fault unless all is well, and returns whether it was.
  // Sound missing or broken over [from, to] where it should play.
  bool CheckGap(bool ok, Clock::time_point from, Clock::time_point to, const std::string& what);
  bool CheckGap(bool ok, Clock::time_point at, const std::string& what) { return CheckGap(ok, at, at, what); }
  // What was asked for at `asked` came at `came` (or had not come by then,
  // the end of listening): late when more than limit after the ask.
  bool CheckLate(Clock::time_point asked, Clock::time_point came, Clock::duration limit, const std::string& what);
  bool CheckLate(Clock::time_point asked, Clock::time_point came, double limitSeconds, const std::string& what);
  // A sound early, extra, out of turn or not the one asked for, heard over
  // [from, to]: never the machine's.
  bool CheckWrong(bool ok, Clock::time_point from, Clock::time_point to, const std::string& what);
  // Sound heard at `heard`, which the server's timing report the program
  // used at `used` told for `told`: early when more than limit before it.
  bool CheckToldEarly(Clock::time_point used, Clock::time_point told, Clock::time_point heard, Clock::duration limit,
                      const std::string& what);
  // A lost sound server was looked for at `looks` between `lost` and
  // `found`: a server back just after one look is found only at the next, so
  // each wait between looks is a trial, checked as late past limit.
  void CheckLooks(Clock::time_point lost, Clock::time_point found, const std::vector<Clock::time_point>& looks,
                  double limitSeconds, const std::string& what);
  // The test stalled, killed or restarted the sound server over [from, to]:
  // what the machine did to the server then (and just after) excuses nothing.
  void Disturbed(Clock::time_point from, Clock::time_point to, const std::string& what);
  // Sound due at `due` was handed over to the program only at `handed` by
  // `thread`, a thread of the test's own on the sound's way (a DVR's feed),
  // which the thread's state does not always tell (a sleep the machine
  // ended late): a hold as far as the control on the processors it was on
  // was kept from running meanwhile. That sound belongs with its picture at
  // `belongs`: the hold delays it there by as long, past the buffer that
  // holds it back till then.
  struct LateHandOver {
    listening::Span span;
    std::string thread;
    Clock::time_point belongs;
  };
  void HandedOverLate(Clock::time_point due, Clock::time_point handed, Clock::time_point belongs,
                      const std::string& thread, const std::string& what);

  // What the run heard, for the message of a fault (a track of tones).
  void Heard(std::string text) { heard_ = std::move(text); }
  // After the server was killed and started again.
  bool RestartControl(std::string* error) { return control_.Start(error); }

  const std::vector<listening::Fault>& Faults() const { return faults_; }
  const std::vector<listening::Span>& Disturbances() const { return disturbed_; }
  const std::vector<LateHandOver>& LateHandOvers() const { return lateHandOvers_; }
  const std::string& HeardText() const { return heard_; }

 private:
  ListeningControl& control_;
  std::vector<listening::Fault> faults_;
  std::vector<listening::Span> disturbed_;
  std::vector<LateHandOver> lateHandOvers_;
  std::string heard_;
};

// How many runs are made before a test whose every fault was the machine's
// is reported as not judged.
constexpr int kListeningRuns = 3;

// Makes up to kListeningRuns runs of listen, each beside a fresh control
// watching the threads of `way`, and judges them; the caller's test is failed or skipped from here (call it
// last in the test). listen starts its own recording and program parts each
// time, and may use gtest assertions for what does not depend on timing.
void JudgeListening(SoundServer& server, const std::function<void(ListeningRun&)>& listen,
                    const ListeningControl::Way& way);

// What one run's faults come to: the account of each (times from origin),
// and whether the machine explains them all.
struct RunJudgement {
  bool machineOnly = true;
  std::string account;
};
RunJudgement JudgeRun(const std::vector<listening::Fault>& faults, const std::vector<listening::Span>& holds,
                      const std::vector<listening::Span>& disturbed, listening::Clock::time_point origin);

// Whether a test of this program was reported not judged (its main then ends
// with kNotJudgedExitStatus when nothing failed).
bool AnyListeningTestNotJudged();
