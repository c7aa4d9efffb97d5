/*
 * Judges listening runs. Each ListeningRun check either passes or records a Fault with its span
 * and, where timed, its excess. JudgeRun weighs every fault against the holds and the test's own
 * disturbances with listening::Judge, and writes an account of each. JudgeListening makes runs
 * beside a fresh ListeningControl: Start, then listen, then Stop, and only then reads the holds.
 * It passes a run with no fault and fails one with a fault the machine does not explain. After
 * kListeningRuns runs whose faults were all the machine's, it skips the test and sets the flag
 * that AnyListeningTestNotJudged reports.
 */
#include "listening_judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

using listening::Clock;
using listening::Fault;
using listening::FaultKind;
using listening::Span;

// Set only when a test ends not judged, and never cleared, so it covers every test of the program.
std::atomic<bool> g_notJudged{false};

double SecondsAfter(Clock::time_point t, Clock::time_point origin) {
  return std::chrono::duration<double>(t - origin).count();
}

// Seconds after origin to the millisecond: a span from origin+1.5 s to origin+1.75 s reads
// "1.500-1.750 s".
std::string When(Clock::time_point from, Clock::time_point to, Clock::time_point origin) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f-%.3f s", SecondsAfter(from, origin), SecondsAfter(to, origin));
  return text;
}

// The spans within a second of any fault, and how many others there were.
std::string DescribeNear(const std::vector<Span>& spans, const std::vector<Fault>& faults, Clock::time_point origin,
                         const char* none) {
  std::string text;
  int others = 0;
  for (const Span& h : spans) {
    if (h.shortWait) continue;  // one look's each: the verdict tells their sum
    const bool near = std::any_of(faults.begin(), faults.end(), [&](const Fault& f) {
      // Overlap widened by a second each side: a hold over 2.0-2.1 s is near a fault over 3.05-3.2
      // s, since 2.1 > 2.05 and 2.0 < 4.2.
      return h.to > f.from - std::chrono::seconds(1) && h.from < f.to + std::chrono::seconds(1);
    });
    if (near)
      text += "  " + h.what + " at " + When(h.from, h.to, origin) + "\n";
    else
      ++others;
  }
  if (others) text += "  and " + std::to_string(others) + " further from the faults\n";
  // With nothing near and nothing further off, the caller's text for none is returned instead.
  return text.empty() ? none : text;
}

}  // namespace

bool ListeningRun::CheckGap(bool ok, Clock::time_point from, Clock::time_point to, const std::string& what) {
  if (!ok) faults_.push_back({FaultKind::kGap, from, to, {}, what});
  return ok;
}

bool ListeningRun::CheckLate(Clock::time_point asked, Clock::time_point came, Clock::duration limit,
                             const std::string& what) {
  // The delay past the limit: asked at 0, came at 1.1 s with a 0.8 s limit gives 300 ms, recorded
  // with the fault over the whole wait.
  const Clock::duration excess = came - asked - limit;
  if (excess <= Clock::duration::zero()) return true;
  faults_.push_back({FaultKind::kLate, asked, came, excess, what});
  return false;
}

bool ListeningRun::CheckLate(Clock::time_point asked, Clock::time_point came, double limitSeconds,
                             const std::string& what) {
  return CheckLate(asked, came, std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds)),
                   what);
}

bool ListeningRun::CheckWrong(bool ok, Clock::time_point from, Clock::time_point to, const std::string& what) {
  if (!ok) faults_.push_back({FaultKind::kWrong, from, to, {}, what});
  return ok;
}

bool ListeningRun::CheckToldEarly(Clock::time_point used, Clock::time_point told, Clock::time_point heard,
                                  Clock::duration limit, const std::string& what) {
  // How far the report's time ran ahead of the sound: told 2.26 s, heard 2.2 s with no limit gives
  // 60 ms. The fault spans from the report's use to the hearing, so holds in between can excuse
  // it.
  const Clock::duration excess = told - heard - limit;
  if (excess <= Clock::duration::zero()) return true;
  faults_.push_back({FaultKind::kToldEarly, used, heard, excess, what});
  return false;
}

void ListeningRun::CheckLooks(Clock::time_point lost, Clock::time_point found,
                              const std::vector<Clock::time_point>& looks, double limitSeconds,
                              const std::string& what) {
  // Each wait between looks within [lost, found] is its own trial. With lost 0, looks at 0.4 and
  // 1.3, found 1.5 and a 1 s limit, the waits are 0.4, 0.9 and 0.2 s, and none is late. Looks
  // outside the stretch are skipped.
  Clock::time_point last = lost;
  for (Clock::time_point look : looks) {
    if (look < lost || look > found) continue;
    CheckLate(last, look, limitSeconds,
              what + " looked for the lost server " + std::to_string(std::chrono::duration<double>(look - last).count()) +
                  " s after " + (last == lost ? "it was lost" : "its last look"));
    last = look;
  }
  // The last wait, from the final look to the server's return, is checked too.
  CheckLate(last, found, limitSeconds,
            what + " had not looked for the server for " +
                std::to_string(std::chrono::duration<double>(found - last).count()) + " s when it came back");
}

void ListeningRun::Disturbed(Clock::time_point from, Clock::time_point to, const std::string& what) {
  disturbed_.push_back({from, to, what});
}

void ListeningRun::HandedOverLate(Clock::time_point due, Clock::time_point handed, Clock::time_point belongs,
                                  const std::string& thread, const std::string& what) {
  // A hand-over later than due by less than kMinHold is never kept, so it can never become a hold.
  if (handed - due >= listening::kMinHold) lateHandOvers_.push_back({{due, handed, what}, thread, belongs});
}

RunJudgement JudgeRun(const std::vector<Fault>& faults, const std::vector<Span>& holds,
                      const std::vector<Span>& disturbed, Clock::time_point origin) {
  // Indexed by the kind's integer value, so this order follows FaultKind's.
  static const char* const kKinds[] = {"gap", "late", "wrong", "told early"};
  RunJudgement judgement;
  for (const Fault& f : faults) {
    const listening::Verdict verdict = listening::Judge(f, holds, disturbed);
    // Starts true and stays so only while every verdict is the machine's; a run with no fault
    // keeps it true.
    judgement.machineOnly = judgement.machineOnly && verdict.machine;
    judgement.account += "at " + When(f.from, f.to, origin) + " (" + kKinds[int(f.kind)] + "): " + f.what + "\n  " +
                         (verdict.machine ? "the machine's: " : "THE PROGRAM'S: ") + verdict.why + "\n";
  }
  for (const Span& d : disturbed) judgement.account += "the test " + d.what + " at " + When(d.from, d.to, origin) + "\n";
  judgement.account += "holds (times from the run's start):\n" + DescribeNear(holds, faults, origin, "  the machine never held the sound's way back\n");
  return judgement;
}

namespace {

// Built with ThreadSanitizer, every memory access of the program's own work
// costs several times its time: a thread on the sound's way busy with its own
// work is held back by the build as surely as a waiting one by the machine.
// That stage is there for races; the sound's timing is judged in full in the
// others.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRaceCheckingBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kRaceCheckingBuild = true;
#else
constexpr bool kRaceCheckingBuild = false;
#endif
#else
constexpr bool kRaceCheckingBuild = false;
#endif

}  // namespace

void JudgeListening(SoundServer& server, const std::function<void(ListeningRun&)>& listen,
                    const ListeningControl::Way& way) {
  std::string machine;  // the accounts of the runs whose every fault was the machine's
  for (int run = 1; run <= kListeningRuns; ++run) {
    ListeningControl control(server, way);
    std::string error;
    ASSERT_TRUE(control.Start(&error)) << error;
    ListeningRun heard(control);
    const Clock::time_point begun = Clock::now();
    listen(heard);
    // A fatal assertion inside listen ends the test here, unjudged.
    if (::testing::Test::HasFatalFailure()) return;
    const Clock::time_point ended = Clock::now();
    control.Stop();
    // Short waits join the holds so the verdict can add them up against a small lateness.
    std::vector<Span> holds = control.Holds(begun, ended);
    const std::vector<Span> waits = control.ShortWaits(begun, ended);
    holds.insert(holds.end(), waits.begin(), waits.end());
    // A late hand-over is held for as long as the control on the handing
    // thread's processors was held over it, there and where its sound
    // belongs.
    for (const auto& [late, thread, belongs] : heard.LateHandOvers())
      if (const auto held = std::min(late.to - late.from, control.ControlHeld(late.from, late.to, thread));
          held >= listening::kMinHold) {
        // The hold is the shorter of the hand-over's lateness and the control's held time: 150 ms
        // late with the control held 90 ms gives two 90 ms holds, one from the hand-over's due
        // time and one where its sound belongs.
        holds.push_back({late.from, late.from + held, late.what + ", the control held as long"});
        holds.push_back({belongs, belongs + held, late.what + ", its sound delayed as long with its picture"});
      }
    // In a race-checking build a thread busy with its own work counts as held. Elsewhere busy
    // stretches are only reported, with the own waits, in the account of a failure.
    if (kRaceCheckingBuild) {
      const std::vector<Span> busy = control.Busy(begun, ended);
      holds.insert(holds.end(), busy.begin(), busy.end());
    }
    const RunJudgement judgement = JudgeRun(heard.Faults(), holds, heard.Disturbances(), begun);
    std::printf("run %d: %zu faults heard\n%s", run, heard.Faults().size(), judgement.account.c_str());
    // The first run with no fault passes the test, and no further run is made.
    if (heard.Faults().empty()) return;  // judged: nothing wrong
    // One fault the machine does not explain fails the test at once, whatever the other runs
    // heard.
    if (!judgement.machineOnly) {
      std::vector<Span> owns = control.OwnWaits(begun, ended);
      if (!kRaceCheckingBuild) {
        const std::vector<Span> busy = control.Busy(begun, ended);
        owns.insert(owns.end(), busy.begin(), busy.end());
      }
      // Own waits and busy stretches come from separate lists; sorting by start lets the account
      // read in time order.
      std::sort(owns.begin(), owns.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
      ADD_FAILURE() << "run " << run << ": a fault the machine does not explain (times from the run's start):\n"
                    << judgement.account << "the sound's way held of its own making (the program's time):\n"
                    << DescribeNear(owns, heard.Faults(), begun, "  never\n") << heard.HeardText();
      return;
    }
    // This run is kept for the final message, and the loop makes another.
    machine += "run " + std::to_string(run) + ":\n" + judgement.account;
  }
  // Reached only after every one of the kListeningRuns runs heard faults and all were the
  // machine's.
  g_notJudged = true;
  GTEST_SKIP() << "NOT JUDGED: in " << kListeningRuns << " runs every fault heard was the machine's:\n" << machine;
}

bool AnyListeningTestNotJudged() { return g_notJudged; }
