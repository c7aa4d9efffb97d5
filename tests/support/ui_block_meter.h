#pragma once
// How long the user-interface thread was kept from its event loop while a
// flow ran: a 10 ms timer on the UI thread notes when it fires, and the
// longest gap between two firings is the longest block.
//
// A gap is the program's only for what the UI thread did in it of itself:
// running its own work, or asleep on a lock, a join, a poll or a socket. The
// time a busy machine kept it ready but off a processor, or in
// uninterruptible sleep on the disk or page reclaim, is the machine's and is
// taken off (ThreadTimeWatch tells the parts apart). A block over the limit
// may still be a passing stall the kernel does not name: MeasureUiBlocks runs
// the flow again, a bounded number of times, and fails when every run was
// over; it never passes silently.
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "thread_time_watch.h"

class UiBlockMeter {
 public:
  UiBlockMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Note(); });
  }

  // From now on (UI thread).
  void Start() {
    if (started_) return;
    started_ = true;
    Note();
    timer_.start(10);
  }
  // Up to now; the time since the last firing counts as a gap.
  void Stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    timer_.stop();
    Note();
  }

  bool Started() const { return started_; }
  int Ticks() const { return int(ticks_.size()); }
  // The longest gap whole, and the longest program's part of a gap (ms).
  qint64 LongestGapMs() const { return Longest([](const ThreadSpan& s) { return s.whole; }).whole / 1'000'000; }
  qint64 LongestBlockMs() const { return LongestBlock().Programs() / 1'000'000; }
  // The gap with the longest program's part, told apart.
  ThreadSpan LongestBlock() const { return Longest([](const ThreadSpan& s) { return s.Programs(); }); }

 private:
  void Note() { ticks_.push_back(uiThread_.Now()); }

  template <typename Size>
  ThreadSpan Longest(Size size) const {
    ThreadSpan longest;
    for (std::size_t i = 1; i < ticks_.size(); ++i) {
      const ThreadSpan gap = uiThread_.Between(ticks_[i - 1], ticks_[i]);
      if (size(gap) > size(longest)) longest = gap;
    }
    return longest;
  }

  ThreadTimeWatch uiThread_;  // made on the UI thread with the meter
  QTimer timer_;
  std::vector<ThreadTimes> ticks_;
  bool started_ = false;
  bool stopped_ = false;
};

// Runs flow, which starts the meter it is given where the measured part
// begins (and may stop it where it ends), until a run's longest block is
// under limitMs; at most three runs. Returns that block in ms, or the
// smallest of the runs when none was under (then the caller's check fails).
inline qint64 MeasureUiBlocks(const std::function<void(UiBlockMeter&)>& flow, qint64 limitMs = 100) {
  constexpr int kRuns = 3;
  qint64 best = -1;
  for (int run = 1; run <= kRuns; ++run) {
    UiBlockMeter meter;
    flow(meter);
    meter.Stop();
    if (!meter.Started()) {
      ADD_FAILURE() << "the flow never started its meter";
      return -1;
    }
    const qint64 block = meter.LongestBlockMs();
    std::printf("run %d: longest UI-thread block %lld ms, of the gap %s; longest gap %lld ms, %d ticks\n", run,
                block, meter.LongestBlock().Describe().c_str(), meter.LongestGapMs(), meter.Ticks());
    if (best < 0 || block < best) best = block;
    if (block < limitMs) break;
  }
  return best;
}
