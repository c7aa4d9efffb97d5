/*
 * Judges whether a heard fault is the machine's by measuring how much of its span the threads'
 * holds cover. HoldFinder::Look takes one thread's looks in time order. It sorts each interval
 * between looks into a hold, busy work or a wait of the thread's own, and feeds each kind to its
 * own Stretches. Judge picks a rule per fault kind, and Covered clips, merges and trims the spans
 * it is given. Server spans lose whatever lies in a test's own disturbance or its aftermath.
 */
#include "listening_verdict.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace listening {

namespace {

using Interval = std::pair<Clock::time_point, Clock::time_point>;

// Truncates toward zero, so 1.9 ms prints as 1.
long long Ms(Clock::duration d) { return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// The intervals less the part that `cut` covers.
std::vector<Interval> Subtract(const std::vector<Interval>& intervals, const Interval& cut) {
  std::vector<Interval> left;
  for (const auto& [from, to] : intervals) {
    if (cut.second <= from || cut.first >= to) {
      left.emplace_back(from, to);
      continue;
    }
    if (from < cut.first) left.emplace_back(from, cut.first);
    if (cut.second < to) left.emplace_back(cut.second, to);
  }
  return left;
}

}  // namespace

// Falls back to the shared control's count for a negative processor, one past the vector's end, or
// an entry of -1.
std::int64_t ControlCounts::On(int processor) const {
  if (processor >= 0 && std::size_t(processor) < onProcessor.size() && onProcessor[std::size_t(processor)] >= 0)
    return onProcessor[std::size_t(processor)];
  return anywhere;
}

std::int64_t HeldWhereItWaited(const ControlCounts& before, const ControlCounts& now, char stateBefore,
                               int processorBefore, int processorNow) {
  // Takes the control's growth between the two looks. If the thread was ready on another
  // processor, the larger growth counts: 3 ms where it is now and 8 ms where it was gives 8. The
  // result is never below zero.
  const auto on = [&](int processor) { return now.On(processor) - before.On(processor); };
  std::int64_t held = on(processorNow);
  if (stateBefore == 'R' && processorBefore != processorNow) held = std::max(held, on(processorBefore));
  return std::max<std::int64_t>(held, 0);
}

// Holding notes extend one stretch that starts at the first note's `from`. The first non-holding
// note closes it, and it is kept only if at least kMinHold long.
void Stretches::Note(bool holds, Clock::time_point from, Clock::time_point to) {
  if (holds) {
    if (!open_) from_ = from;
    open_ = true;
    to_ = to;
  } else if (open_) {
    open_ = false;
    if (to_ - from_ >= kMinHold) done_.push_back({from_, to_, what_, server_, false, sink_});
  }
}

// Reports an open stretch without closing it, so later notes can still extend it.
std::vector<Span> Stretches::All() const {
  std::vector<Span> all = done_;
  if (open_ && to_ - from_ >= kMinHold) all.push_back({from_, to_, what_, server_, false, sink_});
  return all;
}

void HoldFinder::Look(const ThreadLook& look) {
  // A thread id taken again by a new thread starts its counters afresh.
  const bool afresh = !looked_ || look.waited < last_.waited || look.ran < last_.ran;
  // Counters that went backwards, or a first look, give no deltas. A look no later than the last
  // one also counts nothing.
  const bool counted = !afresh && look.at > last_.at;
  const std::int64_t waited = counted ? look.waited - last_.waited : 0;
  // A wait found whole at this look began that long before it.
  const Clock::time_point waitFrom = std::min(last_.at, look.at - std::chrono::nanoseconds(waited));
  const auto most = [&](std::int64_t part, Clock::time_point from) {
    // True when the part fills at least kHeldShare of the time from `from` to this look, for
    // example 13 ms over a 25 ms span.
    return counted && double(part) >= kHeldShare * double(std::chrono::nanoseconds(look.at - from).count());
  };
  // The deque is never empty from here on: the entry just added is never older than kControlKept.
  if (afresh) controlSeen_.clear();
  controlSeen_.emplace_back(look.at, look.controlHeld);
  while (look.at - controlSeen_.front().first > kControlKept) controlSeen_.pop_front();
  // What the control was held over the wait: from its count at the last
  // look at or before the wait began (the earliest kept, if none).
  auto since = controlSeen_.begin();
  while (std::next(since) != controlSeen_.end() && std::next(since)->first <= waitFrom) ++since;
  // Kept off a processor for most of the wait, as the control was too, at
  // the priority the test gave; or asleep where only the machine wakes it
  // (a fault, the memory map) without having run meanwhile.
  const std::int64_t alsoTheControl =
      againstControl_ ? std::min(waited, look.controlHeld - since->second) : waited;
  // Still in D at both looks and has not run in between.
  const bool stuck = look.state == 'D' && last_.state == 'D' && look.ran == last_.ran;
  const bool ownStuck = stuck && (look.ownWait || last_.ownWait);
  const bool heldWaiting = !look.poorerPriority && most(alsoTheControl, waitFrom);
  const bool held = heldWaiting || (stuck && !ownStuck && counted);
  // A hold explained by a wait starts where the wait began. Otherwise it starts at the last look.
  holds_.Note(held, heldWaiting ? waitFrom : last_.at, look.at);
  // Every counted shared wait is kept, however short and whether or not it is part of a hold.
  if (counted && !look.poorerPriority && !ownStuck && alsoTheControl > 0)
    shortWaits_.push_back({look.at - std::chrono::nanoseconds(alsoTheControl), look.at, {}, server_, true});
  busy_.Note(most(look.ran - last_.ran, last_.at), last_.at, look.at);
  const bool ownWaiting = !held && most(waited, waitFrom);
  // Own waits are noted only when nothing held the thread.
  own_.Note(ownWaiting || (!held && ownStuck && counted), ownWaiting ? waitFrom : last_.at, look.at);
  looked_ = true;
  last_ = look;
}

namespace {

// A hold of the server that began in the test's own disturbance of it is its.
bool TheTests(const Span& s, const std::vector<Span>& injected) {
  // Only server spans are excused. They must begin from kHoldLeads before a disturbance until
  // kAftermath after it ends.
  return s.server && std::any_of(injected.begin(), injected.end(), [&](const Span& i) {
           return s.from >= i.from - kHoldLeads && s.from < i.to + kAftermath;
         });
}

}  // namespace

// Example: parts [0,40) and [30,60) from 0 count 40 ms plus 20 ms, 60 ms in all.
Clock::duration Covered(Clock::time_point from, Clock::time_point to, std::vector<Span> spans,
                        const std::vector<Span>& injected) {
  std::vector<Interval> parts;
  for (const Span& s : spans) {
    if (TheTests(s, injected)) continue;
    const auto a = std::max(s.from, from), b = std::min(s.to, to);
    if (a >= b) continue;
    std::vector<Interval> left = {{a, b}};
    for (const Span& i : injected)
      if (s.server) left = Subtract(left, {i.from, i.to + kAftermath});
    parts.insert(parts.end(), left.begin(), left.end());
  }
  std::sort(parts.begin(), parts.end());
  Clock::duration covered{};
  Clock::time_point reached = from;
  for (const auto& [a, b] : parts) {
    const auto start = std::max(a, reached);
    if (b > start) covered += b - start;
    reached = std::max(reached, b);
  }
  return covered;
}

Verdict Judge(const Fault& fault, const std::vector<Span>& holds, const std::vector<Span>& injected) {
  char why[256];
  switch (fault.kind) {
    case FaultKind::kWrong:
      // No hold is looked at.
      return {false, "a sound early, extra or out of turn is never the machine's"};
    case FaultKind::kLate: {
      const auto held = Covered(fault.from, fault.to, holds, injected);
      std::vector<Span> stretches;
      std::copy_if(holds.begin(), holds.end(), std::back_inserter(stretches), [](const Span& h) { return !h.shortWait; });
      const auto inHolds = Covered(fault.from, fault.to, stretches, injected);
      // Short waits count here. Held 95 ms against 100 ms late passes within kLookResolution.
      const bool machine = held + kLookResolution >= fault.excess;
      std::snprintf(why, sizeof why,
                    "the way was held %lld ms between the ask and the sound (%lld ms in holds, the rest in short waits "
                    "for a processor the control shared), which came %lld ms late",
                    Ms(held), Ms(inHolds), Ms(fault.excess));
      return {machine, why};
    }
    case FaultKind::kToldEarly: {
      // The report in use at `from` was taken at most kReportInterval before.
      Clock::duration longest{};
      // Only the longest single sink hold counts. It must end between kReportInterval before the
      // report was used and kLookResolution after.
      for (const Span& h : holds)
        if (h.sink && !h.shortWait && !TheTests(h, injected) && h.to >= fault.from - kReportInterval &&
            h.to <= fault.from + kLookResolution)
          longest = std::max(longest, h.to - h.from);
      std::snprintf(why, sizeof why,
                    "%lld ms before the report told, past its limit; the server's sink was held at most %lld ms at "
                    "once before the report was used",
                    Ms(fault.excess), Ms(longest));
      return {longest + kLookResolution >= fault.excess, why};
    }
    case FaultKind::kGap: {
      // A point fault still spans kPointSpan.
      const auto to = std::max(fault.to, fault.from + kPointSpan);
      std::vector<Span> reach;
      for (const Span& h : holds)
        if (!h.shortWait)
          reach.push_back({h.from - kHoldLeads, h.to + (h.to - h.from) + kChunk, h.what, h.server});
      const auto held = Covered(fault.from, to, reach, injected);
      // The gap is the machine's when less than kSlack of it is uncovered.
      const bool machine = to - fault.from - held < kSlack;
      std::snprintf(why, sizeof why, "holds reach over %lld ms of the %lld ms gap", Ms(held), Ms(to - fault.from));
      return {machine, why};
    }
  }
  return {false, "unknown fault"};
}

}  // namespace listening
