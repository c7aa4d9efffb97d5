#pragma once
// Decides when a video window's play thread shows its next frame.
//
// File mode (DelayTime): a steady schedule. Each frame adds one interval ×
// speed factor to the schedule, exactly (a step cut to whole milliseconds
// would run a 30-frame file 1 % fast, off its sound); frame k is due at
// start + pauses + the sum of those steps up to it, rounded up to the
// millisecond (the first frame one step after the start, so that every
// frame's moment is on the same schedule as its sound's). A player that
// falls behind shows frames without waiting until it has caught up; no frame
// is skipped. The file's sound is due on the same schedule (FrameDue), and
// the picture holds back (SetBuffer) for as long as its sound started late.
//
// Stream mode (DelayTime_neo): frames arrive from the network at their own
// pace. The window buffers while few frames are queued, then shows one frame
// per interval, and shows them a little early while too many are queued.
//
// Waits block on a condition variable until a deadline of the clock. Pause
// is cooperative: while paused, every wait (and WaitWhilePaused, called
// between frames) holds, and the paused time shifts the whole schedule.
// Stop ends every wait at once. The play thread waits; the user-interface
// thread pauses, resumes, restarts and stops.
#include "pacing/pacing_clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class QV_cTimer {
 public:
  enum class StreamAnswer {
    kShowNow = 0,
    kBuffering = 1,  // hold a non-key frame at the head of the queue
    kStopped = 2,    // the timer was stopped; the play thread ends
  };

  explicit QV_cTimer(PacingClock& clock = SteadyPacingClock());
  QV_cTimer(const QV_cTimer&) = delete;
  QV_cTimer& operator=(const QV_cTimer&) = delete;

  // Restarts the file-mode schedule at now, at normal speed, unpaused; with
  // keepPause a pause in force stays on and counts from now.
  void InitTimer(bool keepPause = false);
  // Frame-count index (rate code + 1, 0 = no rate); an index outside the
  // interval table counts as no rate.
  void SetFrameCount(int frameCountIndex);
  void SetPal(int pal);
  // The current frame interval in whole milliseconds (truncated), 0 without a rate.
  int GetFrameCount() const;

  // Speed steps 1-9 (5 = normal); return the new step.
  int InCreaseSpeed();
  int DeCreaseSpeed();

  // Pause and resume: the schedule moves by the paused time.
  void SetDelay();
  void ReleaseDelay();
  bool IsPaused() const;
  // The schedule moves on by ms, as if paused that long.
  void SetBuffer(int ms);
  // File mode: when the frame `ahead` frames after the next one DelayTime
  // lets through is due (ahead 0: that one), at the current speed.
  PacingClock::TimePoint FrameDue(int ahead) const;
  // Holds the calling thread for ms, and for as long as a pause lasts; false
  // once stopped.
  bool Rest(int ms);

  // File mode: waits until the next frame is due. False once stopped.
  bool DelayTime();
  // Stream mode, for the head frame while `queued` frames are queued.
  StreamAnswer DelayTime_neo(int queued);
  // Stream mode: the most frames that are still held for buffering at the
  // current rate (a non-key head waits until more are queued).
  int StreamHold() const;
  // Stream mode: the play thread slept on its queue while buffering instead
  // of asking DelayTime_neo again and again; the buffering lasted until now,
  // as if a buffering answer had just been given, so the next frame is
  // paced from now.
  void BufferedUntilNow();
  // Empty queue in a playback window: waits one interval, and moves the
  // file-mode start on by two. False once stopped.
  bool Late();
  // Holds while paused; false once stopped.
  bool WaitWhilePaused();

  // Ends every wait, now and later (the window is closing).
  void Stop();

 private:
  using Ms = std::int64_t;

  Ms NowMs() const;
  PacingClock::TimePoint At(Ms ms) const;
  double IntervalLocked() const;
  // File mode: the schedule of the frame `ahead` frames after the next one.
  double ScheduleOfNextLocked(int ahead) const;
  // Waits while paused and until due() has passed (nullopt: not at all);
  // due() is re-evaluated after every change, so a pause ended during a
  // wait moves its deadline. False once stopped.
  bool WaitForDueLocked(std::unique_lock<std::mutex>& lock,
                        const std::function<std::optional<Ms>()>& due);
  void ChangedLocked();

  PacingClock& clock_;
  const PacingClock::TimePoint epoch_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;  // bumped by every change a waiter must see
  bool stopping_ = false;

  int speedStep_ = 5;
  double speedFactor_ = 1.0;
  int frameCountIndex_ = 0;
  int pal_ = 0;

  // File mode, in milliseconds since epoch_.
  double scheduled_ = 0;               // sum of the steps so far
  std::optional<double> nextTarget_;   // schedule of the last frame shown; none before the first
  Ms startTick_ = 0;
  std::optional<Ms> pauseStart_;
  Ms pauseTotal_ = 0;

  // Stream mode.
  std::optional<double> reference_;  // when the last frame was due
  double intervalInUse_ = 0.0;
};
