#pragma once
// How long the user-interface thread was kept from its event loop while a
// flow ran: a 10 ms timer on the UI thread notes when it fires, and the
// longest gap between two firings is the longest block.
//
// A gap is the program's but for what the machine did to the UI thread
// (ThreadTimeWatch tells the parts apart): the run-queue wait that a control
// thread of the test's own, on the UI thread's processors and at the
// priority the test gave, also suffered over the same gap, less what the
// program's other threads took of those processors meanwhile; and
// uninterruptible sleep outside a call of its own. Its own work, its own
// spinning however long the machine stretched it, its sleeps and its
// threads' crowding are the program's. Every run counts: MeasureUiBlocks
// runs the flow until most of three runs agree, and fails a block that most
// runs show, never passing one because a single run came in under.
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
// begins (and may stop it where it ends), until most runs of kRuns agree:
// every run counts, and the answer is the longest block of the middle run
// (over the limit in most runs: a block the caller's check fails).
inline qint64 MeasureUiBlocks(const std::function<void(UiBlockMeter&)>& flow, qint64 limitMs = 100) {
  constexpr int kRuns = 3;
  std::vector<qint64> blocks;
  for (int run = 1; run <= kRuns; ++run) {
    UiBlockMeter meter;
    flow(meter);
    meter.Stop();
    if (!meter.Started()) {
      ADD_FAILURE() << "the flow never started its meter";
      return -1;
    }
    blocks.push_back(meter.LongestBlockMs());
    std::printf("run %d: longest UI-thread block %lld ms, of the gap %s; longest gap %lld ms, %d ticks\n", run,
                blocks.back(), meter.LongestBlock().Describe().c_str(), meter.LongestGapMs(), meter.Ticks());
    const auto over = std::count_if(blocks.begin(), blocks.end(), [&](qint64 b) { return b >= limitMs; });
    if (2 * over > kRuns || 2 * (qint64(blocks.size()) - over) > kRuns) break;
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks[blocks.size() / 2];
}
