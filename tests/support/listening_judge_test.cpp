// The listening judge itself, without a sound server: holds found in a
// thread's scheduler counters, breaks found in a control tone, and which
// faults the machine explains. A judge that excuses too much lets a broken
// program pass; one that excuses too little fails a sound program on a
// busy machine.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "listening_judge.h"
#include "listening_verdict.h"
#include "tone_track.h"

namespace {

using namespace std::chrono_literals;
using listening::Clock;
using listening::Fault;
using listening::FaultKind;
using listening::Span;

const Clock::time_point t0 = Clock::time_point(std::chrono::seconds(1000));
Clock::time_point At(int ms) { return t0 + std::chrono::milliseconds(ms); }

// A thread looked at every 5 ms, beside the control: the share of each
// look's interval the thread spent waiting for a processor and the share
// the control was kept from running, and the thread's state, over
// stretches of time.
struct Stretch {
  int ms;
  double waitingShare;
  char state = 'S';
  double controlShare = 1;  // the machine held the control as long, unless told
  bool ownWait = false;     // in D: inside a call of its own
  bool poorerPriority = false;
  // The kernel tells a wait for a processor only once the thread runs
  // again: the whole stretch's wait shows at its last look.
  bool toldWhenItRuns = false;
};

listening::HoldFinder FinderOf(const std::vector<Stretch>& stretches) {
  listening::HoldFinder finder("the thread");
  listening::ThreadLook look{t0, 0, 0, 'S'};
  finder.Look(look);
  for (const Stretch& s : stretches) {
    std::int64_t untold = 0;
    for (int ms = 0; ms < s.ms; ms += 5) {
      look.at += 5ms;
      untold += std::int64_t(s.waitingShare * 5e6);
      if (!s.toldWhenItRuns || ms + 5 >= s.ms) look.waited += std::exchange(untold, 0);
      look.controlHeld += std::int64_t(s.controlShare * 5e6);
      if (s.state == 'R' && s.waitingShare < 1) look.ran += std::int64_t((1 - s.waitingShare) * 5e6);
      look.state = s.state;
      look.ownWait = s.ownWait;
      look.poorerPriority = s.poorerPriority;
      finder.Look(look);
    }
  }
  return finder;
}

using Spans = std::vector<std::pair<int, int>>;  // ms after the start

void ExpectSpans(const std::vector<Span>& found, const Spans& expected, const char* name) {
  ASSERT_EQ(found.size(), expected.size()) << name;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].from, At(expected[i].first)) << name;
    EXPECT_EQ(found[i].to, At(expected[i].second)) << name;
  }
}

// A hold is the machine's doing, as the control suffered it too; a wait of
// the thread's own making (its own crowding, a poorer priority it chose, a
// wait it started) is told apart and excuses nothing.
TEST(ListeningJudge, HoldsAreWhatTheMachineDidToAThreadAsItDidToTheControl) {
  struct Case {
    const char* name;
    std::vector<Stretch> stretches;
    Spans holds, own;
  };
  const Case cases[] = {
      {"kept waiting 200 ms, as the control was", {{100, 0}, {200, 1, 'R'}, {100, 0}}, {{100, 300}}, {}},
      {"kept waiting 200 ms while the control was kept waiting a fifth of it",
       {{100, 0}, {200, 1, 'R', 0.2}, {100, 0}}, {}, {{100, 300}}},
      {"kept waiting 200 ms at a nice value or class poorer than the control's, which waited too",
       {{100, 0}, {200, 1, 'R', 1, false, true}, {100, 0}}, {}, {{100, 300}}},
      {"kept waiting 90 ms, told only when it ran again, as the control was",
       {{100, 0}, {90, 1, 'R', 1, false, false, true}, {100, 0}}, {{100, 190}}, {}},
      {"kept waiting 90 ms, told only when it ran again, the control a fifth of it",
       {{100, 0}, {90, 1, 'R', 0.2, false, false, true}, {100, 0}}, {}, {{100, 190}}},
      {"a busy machine's share: runs half of every look", {{1000, 0.4, 'R'}}, {}, {}},
      {"waits of 20 ms between runs are too short to starve a sound device",
       {{20, 1, 'R'}, {5, 0, 'R'}, {20, 1, 'R'}, {5, 0, 'R'}, {20, 1, 'R'}},
       {},
       {}},
      {"100 ms in uninterruptible sleep outside a call of its own (a fault)", {{50, 0}, {100, 0, 'D'}, {50, 0}},
       {{55, 150}}, {}},
      {"100 ms in uninterruptible sleep inside a call it made", {{50, 0}, {100, 0, 'D', 1, true}, {50, 0}}, {},
       {{55, 150}}},
      {"asleep of its own accord", {{500, 0, 'S'}}, {}, {}},
  };
  for (const Case& c : cases) {
    const listening::HoldFinder finder = FinderOf(c.stretches);
    ExpectSpans(finder.Holds(), c.holds, c.name);
    ExpectSpans(finder.OwnWaits(), c.own, c.name);
  }
}

// A thread slowed a little at every look, as the control was: no hold, but
// each look's shared wait is noted, up to what the control waited.
TEST(ListeningJudge, ShortWaitsAreWhatTheThreadWaitedAsTheControlDid) {
  const auto total = [](const listening::HoldFinder& finder) {
    Clock::duration sum{};
    for (const Span& w : finder.ShortWaits()) sum += w.to - w.from;
    return std::chrono::duration_cast<std::chrono::milliseconds>(sum).count();
  };
  struct Case {
    const char* name;
    Stretch stretch;
    long long waitedMs;
  };
  const Case cases[] = {
      {"waits 40% of every look, as the control did", {1000, 0.4, 'R'}, 400},
      {"waits 40% of every look, the control a tenth", {1000, 0.4, 'R', 0.1}, 100},
      {"waits 40% of every look at a poorer priority it chose", {1000, 0.4, 'R', 1, false, true}, 0},
      {"asleep of its own accord", {1000, 0, 'S'}, 0},
  };
  for (const Case& c : cases) {
    const listening::HoldFinder finder = FinderOf({c.stretch});
    EXPECT_TRUE(finder.Holds().empty()) << c.name;
    EXPECT_NEAR(double(total(finder)), double(c.waitedMs), 1.0) << c.name;
  }
}

// Running its own work is the program's time: noted for the account of a
// fault, never a hold.
TEST(ListeningJudge, AThreadBusyWithItsOwnWorkIsNoHold) {
  const listening::HoldFinder finder = FinderOf({{100, 0, 'S'}, {200, 0, 'R'}, {100, 0, 'S'}});
  EXPECT_TRUE(finder.Holds().empty());
  ExpectSpans(finder.Busy(), {{100, 300}}, "busy");
}

// A crowded processor keeps what is queued on it waiting while the others
// run freely: a wait is weighed against the control kept to the processor
// the thread waited on, not against one elsewhere.
TEST(ListeningJudge, AWaitIsWeighedAgainstTheControlOnItsProcessor) {
  // Between the looks (counts in ms here): the control anywhere held 5, the
  // one on processor 0 held 90, the one on 1 held 10; none is kept to 2.
  const listening::ControlCounts before{t0, 100, {1000, 2000, -1}};
  const listening::ControlCounts now{At(100), 105, {1090, 2010, -1}};
  struct Case {
    const char* name;
    char stateBefore;
    int processorBefore, processorNow;
    std::int64_t held;
  } cases[] = {
      {"queued on the crowded processor", 'R', 0, 0, 90},
      {"queued on a free one", 'R', 1, 1, 10},
      {"moved off the crowded queue to a free one", 'R', 0, 1, 90},
      {"woken on a free one after sleeping on the crowded one", 'S', 0, 1, 10},
      {"on a processor no control is kept to", 'R', 2, 2, 5},
  };
  for (const Case& c : cases) {
    const std::int64_t held = listening::HeldWhereItWaited(before, now, c.stateBefore, c.processorBefore,
                                                           c.processorNow);
    EXPECT_EQ(held, c.held) << c.name;
  }
}

TEST(ListeningJudge, AThreadIdTakenAgainStartsAfresh) {
  listening::HoldFinder finder("the thread");
  finder.Look({At(0), 5'000'000'000, 9'000'000'000, 'S'});
  finder.Look({At(100), 1'000, 1'000, 'R'});  // a new thread: counters from 0
  finder.Look({At(105), 2'000, 2'000, 'R'});
  EXPECT_TRUE(finder.Holds().empty());
}

Fault Gap(int from, int to, const char* what = "a gap") { return {FaultKind::kGap, At(from), At(to), {}, what}; }
Fault Late(int asked, int came, int excess) {
  return {FaultKind::kLate, At(asked), At(came), std::chrono::milliseconds(excess), "late"};
}
Fault Wrong(int from, int to) { return {FaultKind::kWrong, At(from), At(to), {}, "an early beep"}; }
Fault ToldEarly(int used, int heard, int excess) {
  return {FaultKind::kToldEarly, At(used), At(heard), std::chrono::milliseconds(excess), "told early"};
}
Span Hold(int from, int to) { return {At(from), At(to), "a hold"}; }
Span SinkHold(int from, int to) { return {At(from), At(to), "a hold of the server's sink", true, false, true}; }
Span ServerHold(int from, int to) { return {At(from), At(to), "a hold of the server", true}; }
// Three threads each waiting `share` of every 10 ms look, as the control did.
std::vector<Span> ShortWaits(int from, int to, double share) {
  std::vector<Span> waits;
  for (int ms = from + 10; ms <= to; ms += 10)
    for (int thread = 0; thread < 3; ++thread)
      waits.push_back({At(ms) - std::chrono::microseconds(std::lround(share * 10'000)), At(ms) + std::chrono::microseconds(thread),
                       "a short wait", false, true});
  return waits;
}

TEST(ListeningJudge, AnExcuseMustExplainTheFault) {
  // Holds of 100 ms every half second, as a busy machine notes them.
  std::vector<Span> allAround;
  for (int ms = 0; ms < 10000; ms += 500) allAround.push_back(Hold(ms, ms + 100));
  const std::vector<Span> handOver = {Hold(1950, 2100), Hold(2300, 2400), Hold(2700, 2750)};
  struct Case {
    const char* name;
    Fault fault;
    std::vector<Span> holds;
    std::vector<Span> disturbed;
    bool machine;
  };
  const Case cases[] = {
      {"a 60 ms gap inside a 200 ms hold", Gap(1100, 1160), {Hold(1000, 1200)}, {}, true},
      {"a gap that runs on past a hold's end by the hold's length and a chunk", Gap(1150, 1590), {Hold(1000, 1200)},
       {}, true},
      {"a gap a hold explains only its start of", Gap(1150, 1800), {Hold(1000, 1200)}, {}, false},
      {"a 30 ms hold reaches a chunk past its length, not a third of a second", Gap(1010, 1350), {Hold(1000, 1030)},
       {}, false},
      {"a half-second hold reaches as far again and a chunk", Gap(1400, 2150), {Hold(1000, 1500)}, {}, true},
      {"a silence of 6 s with holds all around it", Gap(2000, 8000), allAround, {}, false},
      {"a silence through holds that hand over from thread to thread", Gap(2000, 2900), handOver, {}, true},
      {"a gap through two holds close together", Gap(1100, 1500), {Hold(1000, 1200), Hold(1300, 1400)}, {}, true},
      {"a silence of 6 s with no hold at all", Gap(2000, 8000), {}, {}, false},
      {"a click within a hold", Gap(1100, 1100), {Hold(1000, 1200)}, {}, true},
      {"a click 600 ms after a hold", Gap(1800, 1800), {Hold(1000, 1200)}, {}, false},
      {"an early beep with holds", Wrong(1000, 1300), {Hold(900, 1400)}, {}, false},
      {"heard 60 ms before the report told, on a report after an 80 ms hold of the sink", ToldEarly(2000, 2200, 60),
       {SinkHold(1500, 1580)}, {}, true},
      {"heard 60 ms before it, the sink held 40 ms", ToldEarly(2000, 2200, 60), {SinkHold(1500, 1540)}, {}, false},
      {"heard 60 ms before it, with only the server's main thread held", ToldEarly(2000, 2200, 60),
       {ServerHold(1500, 1580)}, {}, false},
      {"heard 60 ms before it, the sink held only after the report was used", ToldEarly(2000, 2200, 60),
       {SinkHold(2050, 2150)}, {}, false},
      {"heard 60 ms before it, the sink held before any report in use", ToldEarly(2000, 2200, 60),
       {SinkHold(300, 400)}, {}, false},
      {"heard 60 ms before it, the sink held in the test's own stall", ToldEarly(2000, 2200, 60),
       {SinkHold(1500, 1580)}, {Hold(1400, 1450)}, false},
      {"late by 300 ms with the way held 400 ms", Late(0, 1100, 300), {Hold(200, 600)}, {}, true},
      {"late by 305 ms with the way held 300 ms: within a look at its ends", Late(0, 1100, 305), {Hold(200, 500)}, {},
       true},
      {"late by 330 ms with the way held 300 ms", Late(0, 1100, 330), {Hold(200, 500)}, {}, false},
      {"late by 900 ms with the way held 200 ms", Late(0, 2900, 900), {Hold(200, 400)}, {}, false},
      {"late by 900 ms with holds all around", Late(0, 2900, 900), allAround, {}, false},
      {"holds before the ask do not make a sound late", Late(1000, 1500, 300), {Hold(500, 1000)}, {}, false},
      {"a gap inside the test's own stall of the server", Gap(1000, 1300), {ServerHold(900, 1600)},
       {Hold(1000, 1500)}, false},
      {"a break of the control just after the test's stall", Gap(1600, 1700), {ServerHold(1550, 1750)},
       {Hold(1000, 1500)}, false},
      {"a hold of the server in the test's stall does not reach past it", Gap(2100, 2200), {ServerHold(1300, 1900)},
       {Hold(1000, 1500)}, false},
      {"a hold of the server long after the test's stall still counts", Gap(3000, 3100), {ServerHold(2950, 3150)},
       {Hold(1000, 1500)}, true},
      {"a thread of the program held while the test keeps the server away still counts", Late(1200, 1800, 300),
       {Hold(1300, 1650)}, {Hold(1000, 3000)}, true},
      {"late by 40 ms with the way waiting 30% of every look, as the control did", Late(0, 240, 40),
       ShortWaits(0, 240, 0.3), {}, true},
      {"late by 100 ms with the way waiting 30% of every look: the threads' waits at one look count once",
       Late(0, 240, 100), ShortWaits(0, 240, 0.3), {}, false},
      {"short waits explain no gap", Gap(1000, 1100), ShortWaits(900, 1200, 0.45), {}, false},
  };
  for (const Case& c : cases) {
    const listening::Verdict verdict = listening::Judge(c.fault, c.holds, c.disturbed);
    EXPECT_EQ(verdict.machine, c.machine) << c.name << ": " << verdict.why;
  }
}

TEST(ListeningJudge, ARunWithOneFaultTheMachineDoesNotExplainIsTheProgramsFault) {
  const std::vector<Span> holds = {Hold(1000, 1200)};
  EXPECT_TRUE(JudgeRun({Gap(1050, 1100)}, holds, {}, t0).machineOnly);
  const RunJudgement mixed = JudgeRun({Gap(1050, 1100), Wrong(3000, 3100)}, holds, {}, t0);
  EXPECT_FALSE(mixed.machineOnly);
  EXPECT_NE(mixed.account.find("THE PROGRAM'S"), std::string::npos) << mixed.account;
  EXPECT_NE(mixed.account.find("the machine's"), std::string::npos) << mixed.account;
}

// A steady 500 Hz tone at 8 kHz, with the samples [cutFrom, cutTo) silent
// and, when jumpAt > 0, its phase turned half round from there on.
std::vector<std::int16_t> ControlTone(double seconds, std::size_t cutFrom = 0, std::size_t cutTo = 0,
                                      std::size_t jumpAt = 0) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < std::size_t(seconds * 8000); ++i) {
    const double phase = 2 * std::numbers::pi * 500 * double(i) / 8000 + (jumpAt && i >= jumpAt ? std::numbers::pi : 0);
    samples.push_back(i >= cutFrom && i < cutTo ? 0 : std::int16_t(std::lround(6000 * std::sin(phase))));
  }
  return samples;
}

TEST(ListeningJudge, TheControlToneBreaksWhereItIsSilentOrJumps) {
  const auto breaks = [](const std::vector<std::int16_t>& track) {
    return FindToneBreaks(track, 8000, 160, 500, 6, 0, track.size(), true);
  };
  EXPECT_TRUE(breaks(ControlTone(2)).empty());
  // A silence of 100 ms: the slices it touches (20 ms each) and the jump
  // where the tone comes back, one break.
  const auto silent = breaks(ControlTone(2, 8000, 8800));
  ASSERT_EQ(silent.size(), 1u);
  EXPECT_EQ(silent[0].first, 8000u);
  EXPECT_GE(silent[0].second, 8800u);
  EXPECT_LE(silent[0].second, 8800u + 2 * 160);
  // A jump: the slice it falls in, and the jump itself.
  const auto jumped = breaks(ControlTone(2, 0, 0, 8080));
  ASSERT_FALSE(jumped.empty());
  for (const auto& [first, end] : jumped) {
    EXPECT_LE(first, 8080u);
    EXPECT_GE(end, 8080u);
  }
  // Before the tone starts is no break.
  std::vector<std::int16_t> late(4000, 0);
  const auto tone = ControlTone(1);
  late.insert(late.end(), tone.begin(), tone.end());
  EXPECT_TRUE(breaks(late).empty());
}

}  // namespace
