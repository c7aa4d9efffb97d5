#include "listening_verdict.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace listening {

namespace {

using Interval = std::pair<Clock::time_point, Clock::time_point>;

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

void Stretches::Note(bool holds, Clock::time_point from, Clock::time_point to) {
  if (holds) {
    if (!open_) from_ = from;
    open_ = true;
    to_ = to;
  } else if (open_) {
    open_ = false;
    if (to_ - from_ >= kMinHold) done_.push_back({from_, to_, what_, server_});
  }
}

std::vector<Span> Stretches::All() const {
  std::vector<Span> all = done_;
  if (open_ && to_ - from_ >= kMinHold) all.push_back({from_, to_, what_, server_});
  return all;
}

void HoldFinder::Look(const ThreadLook& look) {
  // A thread id taken again by a new thread starts its counters afresh.
  const bool afresh = !looked_ || look.waited < last_.waited || look.ran < last_.ran;
  const double interval = double(std::chrono::nanoseconds(look.at - last_.at).count());
  const bool counted = !afresh && interval > 0;
  const auto most = [&](std::int64_t part) { return counted && double(part) >= kHeldShare * interval; };
  // Kept off a processor for most of the interval, as the control was too,
  // at the priority the test gave; or asleep where only the machine wakes
  // it (a fault, the memory map) without having run meanwhile.
  const std::int64_t waited = look.waited - last_.waited;
  const std::int64_t alsoTheControl =
      againstControl_ ? std::min(waited, look.controlHeld - last_.controlHeld) : waited;
  const bool stuck = look.state == 'D' && last_.state == 'D' && look.ran == last_.ran;
  const bool ownStuck = stuck && (look.ownWait || last_.ownWait);
  const bool held = (!look.poorerPriority && most(alsoTheControl)) || (stuck && !ownStuck && counted);
  holds_.Note(held, last_.at, look.at);
  if (counted && !look.poorerPriority && !ownStuck && alsoTheControl > 0)
    shortWaits_.push_back({look.at - std::chrono::nanoseconds(alsoTheControl), look.at, {}, server_, true});
  busy_.Note(most(look.ran - last_.ran), last_.at, look.at);
  own_.Note(!held && (most(waited) || (ownStuck && counted)), last_.at, look.at);
  looked_ = true;
  last_ = look;
}

namespace {

// A hold of the server that began in the test's own disturbance of it is its.
bool TheTests(const Span& s, const std::vector<Span>& injected) {
  return s.server && std::any_of(injected.begin(), injected.end(), [&](const Span& i) {
           return s.from >= i.from - kHoldLeads && s.from < i.to + kAftermath;
         });
}

}  // namespace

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
      return {false, "a sound early, extra or out of turn is never the machine's"};
    case FaultKind::kLate: {
      const auto held = Covered(fault.from, fault.to, holds, injected);
      std::vector<Span> stretches;
      std::copy_if(holds.begin(), holds.end(), std::back_inserter(stretches), [](const Span& h) { return !h.shortWait; });
      const auto inHolds = Covered(fault.from, fault.to, stretches, injected);
      const bool machine = held + kLookResolution >= fault.excess;
      std::snprintf(why, sizeof why,
                    "the way was held %lld ms between the ask and the sound (%lld ms in holds, the rest in short waits "
                    "for a processor the control shared), which came %lld ms late",
                    Ms(held), Ms(inHolds), Ms(fault.excess));
      return {machine, why};
    }
    case FaultKind::kGap: {
      const auto to = std::max(fault.to, fault.from + kPointSpan);
      std::vector<Span> reach;
      for (const Span& h : holds)
        if (!h.shortWait)
          reach.push_back({h.from - kHoldLeads, h.to + (h.to - h.from) + kChunk, h.what, h.server});
      const auto held = Covered(fault.from, to, reach, injected);
      const bool machine = to - fault.from - held < kSlack;
      std::snprintf(why, sizeof why, "holds reach over %lld ms of the %lld ms gap", Ms(held), Ms(to - fault.from));
      return {machine, why};
    }
  }
  return {false, "unknown fault"};
}

}  // namespace listening
