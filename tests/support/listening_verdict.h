#pragma once
// The rules by which a listening test tells the program's fault from the
// machine's. Pure: the faults a run heard, the machine's holds noted beside
// it and the stretches the test disturbed on purpose go in, a verdict per
// fault comes out; the judge's own tests feed it tables.
//
// The rules:
// - The sound's way is the threads the test's sound passes: the feed (the
//   DVR's receive thread), the window's play thread for a file, the sound
//   thread and the sound stream's, the user-interface thread where the sound
//   is asked for there, and the sound server's main thread and the thread of
//   the sink the program plays to. No other thread of the program's is.
// - A hold is a stretch of at least kMinHold in which a thread on the way
//   was kept from running, for most of each look, by the machine: ready to
//   run but off a processor for as long as a control thread of the test's
//   own (at the priority the test gave, asking for a processor every
//   millisecond), kept to the processor the thread was queued on, was kept
//   from running too (a crowded processor holds what is queued on it, and
//   a control on another does not share that); or in uninterruptible sleep
//   outside a wait of its own (a fault, the process's memory map). The
//   kernel counts a wait for a processor only when the thread runs again,
//   so a wait found whole at one look is placed back over its length. The
//   sound server is the test's stand-in for the desktop's, no part of the
//   program: its threads are held for all they wait. A break of the control
//   tone is a hold of the server.
// - The program's own: a thread's own work; waiting longer than the control
//   (its own long work, its own threads crowding it); any wait of a thread
//   at a scheduling class or nice value poorer than the control's, which it
//   chose; an uninterruptible wait inside a call it made (a child it forked,
//   a file it syncs). None is a hold: the account of a fault tells them.
// - A gap (sound missing or broken where it should play) is the machine's
//   when holds cover its whole span, but for less than kSlack, each hold
//   reaching from kHoldLeads before it to its own length plus kChunk after
//   its end: a hold delays the sound that passes it by its length, and sound
//   comes a chunk at a time, so the sink may starve that much longer, no
//   more. Where the way was free for longer, sound should have been heard.
// - A late sound (later than its limit) is the machine's when the way was
//   held, between the ask and the sound, for at least the time it is late,
//   less kLookResolution (a hold is known to within a look at its ends).
//   Besides the holds, the way is held there for every wait for a processor
//   too short to be a hold that the control was kept waiting too (a busy
//   machine slows every thread a little at every look): at each look, the
//   longest of the way's threads' such waits. Such waits delay a sound; too
//   short to starve a sound device, they explain no gap.
// - A wrong sound (early, extra, out of turn, at the wrong spacing, not the
//   sound asked for) is never the machine's: no hold makes sound sooner.
// - But a sound heard before the moment the server's timing report told
//   (past its limit) is the machine's when the server's sink thread was
//   held, within kReportInterval before the report was used, for one hold at
//   least as long as it is early, less kLookResolution. The test's sink
//   plays by its own thread: held, it falls behind, answers a report from
//   where it stopped yet tells no latency below nothing, and then catches
//   up at once. So a report taken as a hold ends tells every sound written
//   on it that much too late. A sound device plays on while its thread is
//   held, so its reports stay true: this is the test's stand-in's, never
//   the program's.
// - A stall, kill or restart of the server the test makes itself is no
//   excuse: a hold of the server or break of the control tone that begins
//   within it, or within kAftermath after it, does not count, nor does any
//   part of one that falls there. The program's threads (and the test's
//   stand-in for the server while it is away) are held by the machine then
//   as at any time.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace listening {

using Clock = std::chrono::steady_clock;

struct Span {
  Clock::time_point from, to;
  std::string what;
  // A hold of the sound server (its threads', the control tone's break):
  // what the test's own stall or restart of it does to it excuses nothing.
  bool server = false;
  // A wait for a processor too short to be a hold (one look's, shared with
  // the control): it delays a sound, it cannot starve the sink.
  bool shortWait = false;
  // A hold of the thread of the server's sink the program plays to.
  bool sink = false;
};

enum class FaultKind { kGap, kLate, kWrong, kToldEarly };

struct Fault {
  FaultKind kind = FaultKind::kGap;
  // A gap: the gap itself. Late: from the ask to the sound (or the end of
  // listening, when it never came). Wrong: where it was heard. Told early:
  // from the moment the server's report was used to when it was heard.
  Clock::time_point from, to;
  Clock::duration excess{};  // late, told early: how much past its limit
  std::string what;
};

// A hold shorter than this cannot starve a sound device that holds a tenth
// of a second or more.
constexpr auto kMinHold = std::chrono::milliseconds(30);
// A thread kept from running this share of a look's interval was held for it.
constexpr double kHeldShare = 0.5;
// The kernel adds a wait for a processor to a thread's count only when the
// thread runs again: a look finds it whole, however long it took, and it is
// placed back over its own length. The control's count is kept this long
// to weigh such a wait against.
constexpr auto kControlKept = std::chrono::seconds(10);
// How often the threads on the way are looked at: a hold is known to
// within this at either end.
constexpr auto kLookResolution = std::chrono::milliseconds(10);
// A gap may begin this long before the hold noted (the looks' resolution,
// both ends)...
constexpr auto kHoldLeads = 2 * kLookResolution;
// ...and end, after the hold's end, its own length and one chunk later: a
// DVR sends its sound 1600 samples at 7899 Hz at a time.
constexpr auto kChunk = std::chrono::microseconds(202'557);
// Holds may leave less than this of a gap uncovered: the recording is read
// in slices of this length.
constexpr auto kSlack = std::chrono::milliseconds(20);
// A point fault (a click) spans one slice of the recording.
constexpr auto kPointSpan = std::chrono::milliseconds(20);
// After a stall or restart the test makes, the server and the control take
// this long to settle: nothing within it is the machine's.
constexpr auto kAftermath = std::chrono::milliseconds(500);
// The client library asks the server for a timing report at least this
// often: a report in use is at most this old.
constexpr auto kReportInterval = std::chrono::milliseconds(1500);

// One look at one thread: its counters since it started (nanoseconds), its
// state letter from /proc (R running or ready, S sleeping, D
// uninterruptible, ...), and beside them the control thread's.
struct ThreadLook {
  Clock::time_point at;
  std::int64_t ran = 0, waited = 0;
  char state = '?';
  bool ownWait = false;          // in D, inside a call of its own
  bool poorerPriority = false;   // at a scheduling class or nice value poorer than the control's
  // How long the control on the processors the thread was queued on was
  // kept from running so far.
  std::int64_t controlHeld = 0;
};

// The controls' counts at one look (ns kept from running so far): the one
// on the test's processors and each one kept to a processor.
struct ControlCounts {
  Clock::time_point at;
  std::int64_t anywhere = 0;
  std::vector<std::int64_t> onProcessor;  // -1 where none is kept

  // The count of the control kept to the processor, or of the one on the
  // test's processors where none is.
  std::int64_t On(int processor) const;
};

// What the control on the processor a thread was queued on was held between
// two looks: the one it is on at the later look (a thread that woke waits
// where it was woken, and a wait found whole ends where it ran again); and
// the more of that and the one it was on at the earlier look if it was
// ready to run then (it was moved off a crowded queue in between).
std::int64_t HeldWhereItWaited(const ControlCounts& before, const ControlCounts& now, char stateBefore,
                               int processorBefore, int processorNow);

// Stretches of at least kMinHold in which something held at every look.
class Stretches {
 public:
  explicit Stretches(std::string what, bool server = false, bool sink = false)
      : what_(std::move(what)), server_(server), sink_(sink) {}
  // Whether it held from the look before (or, for a wait found whole at
  // this look, from where it began: `from`) to this one (at `to`).
  void Note(bool holds, Clock::time_point from, Clock::time_point to);
  // So far, an open one included.
  std::vector<Span> All() const;

 private:
  std::string what_;
  bool server_, sink_;
  bool open_ = false;
  Clock::time_point from_, to_;
  std::vector<Span> done_;
};

// Turns one thread's looks, in time order, into its holds; and, for the
// account of a fault that no hold explains, the stretches it was busy with
// its own work (on a processor most of the time) and those it was kept
// from running of its own making, which excuse nothing. Stretches shorter
// than kMinHold are dropped.
class HoldFinder {
 public:
  // Whose thread it is. A thread of the sound server's (the test's stand-in
  // for the desktop's), or of the test's stand-in for the server while it
  // is away, is no part of the program: it is held for all it waits, not
  // only for what the control waited too.
  enum class Whose { kProgram, kServer, kServersSink, kServersStandIn };

  // The thread's name in the account.
  explicit HoldFinder(const std::string& thread, Whose whose = Whose::kProgram)
      : againstControl_(whose == Whose::kProgram),
        server_(whose == Whose::kServer || whose == Whose::kServersSink),
        holds_(thread + " was kept waiting", server_, whose == Whose::kServersSink),
        busy_(thread + " was busy with its own work"),
        own_(thread + " waited of its own making (its priority, its own work or threads, or a wait it started)") {}
  void Look(const ThreadLook& look);
  // The holds so far (an open one included, up to the last look).
  std::vector<Span> Holds() const { return holds_.All(); }
  std::vector<Span> Busy() const { return busy_.All(); }
  std::vector<Span> OwnWaits() const { return own_.All(); }
  // Each look's wait for a processor shared with the control (all it waited,
  // for a thread not the program's), ending at the look. Unnamed: an account
  // tells only their sum.
  std::vector<Span> ShortWaits() const { return shortWaits_; }

 private:
  bool againstControl_;
  bool server_;
  bool looked_ = false;
  ThreadLook last_;
  // The control's count at each look of the last kControlKept.
  std::deque<std::pair<Clock::time_point, std::int64_t>> controlSeen_;
  Stretches holds_, busy_, own_;
  std::vector<Span> shortWaits_;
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
