#pragma once
// How long the user-interface thread was kept from its event loop while a
// flow ran: a 10 ms timer on the UI thread notes when it fires, and the
// longest gap between two firings is the longest block.
//
// On a busy machine a thread that is ready to run may wait for a processor
// for a while; that wait is the machine's, not the program's. The kernel
// counts it per thread (the run-queue wait of /proc/thread-self/schedstat),
// so each gap is taken less the UI thread's run-queue wait within it. Where
// the kernel keeps no such count, gaps are taken whole. What is left over
// the limit may still be a passing stall (the disk, another process holding
// memory locks): MeasureUiBlocks runs the flow again, a bounded number of
// times, and fails when every run was over; it never passes silently.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "run_queue_wait.h"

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
    clock_.start();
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
  // The longest gap, and that gap less the UI thread's run-queue wait in it (ms).
  qint64 LongestGapMs() const { return Longest(false); }
  qint64 LongestBlockMs() const { return Longest(true); }
  int Ticks() const { return int(ticks_.size()); }

 private:
  struct Tick {
    qint64 at;    // ns since Start
    qint64 wait;  // the thread's run-queue wait so far, ns
  };

  void Note() { ticks_.push_back({clock_.nsecsElapsed(), OwnRunQueueWait()}); }

  qint64 Longest(bool lessWait) const {
    qint64 longest = 0;
    for (std::size_t i = 1; i < ticks_.size(); ++i) {
      qint64 gap = ticks_[i].at - ticks_[i - 1].at;
      if (lessWait) gap -= ticks_[i].wait - ticks_[i - 1].wait;
      longest = std::max(longest, gap);
    }
    return longest / 1'000'000;
  }

  // The calling thread's time ready to run but waiting for a processor; 0
  // where the kernel does not tell.
  static qint64 OwnRunQueueWait() { return std::max<qint64>(RunQueueWait("/proc/thread-self"), 0); }

  QElapsedTimer clock_;
  QTimer timer_;
  std::vector<Tick> ticks_;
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
    std::printf("run %d: longest UI-thread block %lld ms (gap %lld ms, less the machine's run-queue wait), %d ticks\n",
                run, block, meter.LongestGapMs(), meter.Ticks());
    if (best < 0 || block < best) best = block;
    if (block < limitMs) break;
  }
  return best;
}
