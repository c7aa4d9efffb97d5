#pragma once
// The rules by which a listening test tells the program's fault from the
// machine's. Pure: the faults a run heard, the machine's holds noted beside
// it and the stretches the test disturbed on purpose go in, a verdict per
// fault comes out; the judge's own tests feed it tables.
//
// The rules:
// - A hold is a stretch in which a thread on the sound's way (the program's
//   threads, the test's feed, the sound server's) was ready to run but kept
//   off a processor, or in uninterruptible sleep, for most of the time, for
//   at least kMinHold; a break of the control tone is a hold of the server.
// - A gap (sound missing or broken where it should play) is the machine's
//   when holds cover its whole span, but for less than kSlack, each hold
//   reaching from kHoldLeads before it to kHoldTrails after it (the sound
//   written after a hold reaches the sink, back in step). Where the way was
//   free for longer, sound should have been heard: a silence much longer
//   than the holds in and around it is never the machine's.
// - A late sound (later than its limit) is the machine's when the way was
//   held, between the ask and the sound, for at least the time it is late.
// - A wrong sound (early, extra, out of turn, at the wrong spacing, not the
//   sound asked for) is never the machine's: no hold makes sound sooner.
// - A stall, kill or restart the test makes itself is no excuse: a hold or
//   break that begins within it, or within kAftermath after it, does not
//   count, nor does any part of a hold that falls there.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace listening {

using Clock = std::chrono::steady_clock;

struct Span {
  Clock::time_point from, to;
  std::string what;
};

enum class FaultKind { kGap, kLate, kWrong };

struct Fault {
  FaultKind kind = FaultKind::kGap;
  // A gap: the gap itself. Late: from the ask to the sound (or the end of
  // listening, when it never came). Wrong: where it was heard.
  Clock::time_point from, to;
  Clock::duration excess{};  // late: how much past its limit
  std::string what;
};

// A hold shorter than this cannot starve a sound device that holds a tenth
// of a second or more.
constexpr auto kMinHold = std::chrono::milliseconds(30);
// A thread waiting this share of a look's interval was held for it.
constexpr double kHeldShare = 0.5;
// A gap may begin this long before the hold noted (the looks' resolution)...
constexpr auto kHoldLeads = std::chrono::milliseconds(20);
// ...and end this long after it: the held sound is written and the server
// plays it (150 ms), and a chunk of sound (a DVR sends 0.2 s at a time) that
// the hold made too late to be in step is dropped, to the next chunk.
constexpr auto kHoldTrails = std::chrono::milliseconds(350);
// Holds may leave less than this of a gap uncovered: the recording is read
// in slices of this length.
constexpr auto kSlack = std::chrono::milliseconds(20);
// A point fault (a click) spans one slice of the recording.
constexpr auto kPointSpan = std::chrono::milliseconds(20);
// After a stall or restart the test makes, the server and the control take
// this long to settle: nothing within it is the machine's.
constexpr auto kAftermath = std::chrono::milliseconds(500);

// One look at one thread: its counters since it started (nanoseconds) and
// its state letter from /proc (R running or ready, S sleeping, D
// uninterruptible, ...).
struct ThreadLook {
  Clock::time_point at;
  std::int64_t ran = 0, waited = 0;
  char state = '?';
};

// Stretches of at least kMinHold in which something held at every look.
class Stretches {
 public:
  explicit Stretches(std::string what) : what_(std::move(what)) {}
  // Whether it held from the look before (at `from`) to this one (at `to`).
  void Note(bool holds, Clock::time_point from, Clock::time_point to);
  // So far, an open one included.
  std::vector<Span> All() const;

 private:
  std::string what_;
  bool open_ = false;
  Clock::time_point from_, to_;
  std::vector<Span> done_;
};

// Turns one thread's looks, in time order, into its holds; and, for the
// account of a fault that no hold explains, the stretches it was busy with
// its own work (on a processor most of the time), which excuse nothing.
// Stretches shorter than kMinHold are dropped.
class HoldFinder {
 public:
  explicit HoldFinder(std::string what, std::string busyWhat = "busy")
      : holds_(std::move(what)), busy_(std::move(busyWhat)) {}
  void Look(const ThreadLook& look);
  // The holds so far (an open one included, up to the last look).
  std::vector<Span> Holds() const { return holds_.All(); }
  std::vector<Span> Busy() const { return busy_.All(); }

 private:
  bool looked_ = false;
  ThreadLook last_;
  Stretches holds_, busy_;
};

struct Verdict {
  bool machine = false;  // excused: the machine's
  std::string why;
};

// Whether fault is the machine's, given the holds noted beside it and the
// stretches the test disturbed itself.
Verdict Judge(const Fault& fault, const std::vector<Span>& holds, const std::vector<Span>& injected);

// The part of [from, to] that the spans (clipped to it, less the injected
// ones and their aftermath) cover, counted once where they overlap.
Clock::duration Covered(Clock::time_point from, Clock::time_point to, std::vector<Span> spans,
                        const std::vector<Span>& injected);

}  // namespace listening
