// Frame pacing: the interval tables, the file-mode schedule with pause and
// speed, the stream-mode hold and catch-up, the playback request delay, and
// the pausable worker thread. A fake clock jumps to each deadline, so the
// tests check exact milliseconds without sleeping.
#include "pacing/QV_cThread.h"
#include "pacing/QV_cTimer.h"
#include "pacing/frame_rate_table.h"
#include "pacing/playback_request_delay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

class FakeClock final : public PacingClock {
 public:
  TimePoint Now() const override { return kBase + std::chrono::milliseconds(ms_.load()); }
  bool WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint deadline,
                 const std::function<bool()>& wake) override {
    if (wake()) return true;
    const auto target = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - kBase).count();
    if (target > ms_.load()) ms_.store(target);
    return wake();
  }
  void Advance(std::int64_t ms) { ms_ += ms; }
  std::int64_t Ms() const { return ms_.load(); }

 private:
  static inline const TimePoint kBase = TimePoint(std::chrono::hours(1000));
  std::atomic<std::int64_t> ms_{0};
};

// Times at which DelayTime let successive frames through.
std::vector<std::int64_t> FileModeTimes(QV_cTimer& timer, FakeClock& clock, int frames) {
  std::vector<std::int64_t> times;
  for (int i = 0; i < frames; ++i) {
    EXPECT_TRUE(timer.DelayTime());
    times.push_back(clock.Ms());
  }
  return times;
}

}  // namespace

TEST(FramePacingTables, IntervalsInWholeMillisecondsAndFrameRates) {
  struct Case {
    int rateCode;
    bool pal;
    int wholeMs;
    double fps;
  };
  const Case cases[] = {
      {0, false, 33, 30.0},   {1, false, 66, 15.0},      {2, false, 133, 7.5},
      {3, false, 333, 3.0},   {4, false, 998, 1000.0 / 998},
      {0, true, 40, 25.0},    {1, true, 79, 1000.0 / 79}, {2, true, 160, 6.25},
      {3, true, 333, 3.0},    {4, true, 998, 1000.0 / 998},
  };
  QV_cTimer timer;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rateCode << (c.pal ? " PAL" : " NTSC"));
    timer.SetFrameCount(c.rateCode + 1);
    timer.SetPal(c.pal ? 8 : 0);
    EXPECT_EQ(timer.GetFrameCount(), c.wholeMs);
    EXPECT_DOUBLE_EQ(pacing::FramesPerSecond(c.rateCode, c.pal), c.fps);
  }
  // No rate yet, and codes outside the table, pace nothing.
  for (int index : {0, 6, 16, -1}) {
    timer.SetFrameCount(index);
    EXPECT_EQ(timer.GetFrameCount(), 0) << index;
  }
  for (int code : {-1, 5, 15}) EXPECT_EQ(pacing::FramesPerSecond(code, false), 0.0) << code;
}

TEST(FramePacingFileMode, FramesFollowTheScheduleAndCatchUpWithoutSkipping) {
  struct Case {
    int index;
    bool pal;
    std::vector<std::int64_t> times;
  };
  // Frame k is due at the sum of the exact steps up to it, rounded up to
  // the millisecond.
  const Case cases[] = {
      {1, false, {34, 67, 100, 134, 167}},
      {2, false, {67, 134, 200, 267, 334}},  // 66.67 ms
      {2, true, {79, 158, 237, 316, 395}},   // PAL rate code 1: 79 ms
      {0, false, {0, 0, 0, 0, 0}},           // no rate: no waiting
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << (c.pal ? " PAL" : " NTSC"));
    FakeClock clock;
    QV_cTimer timer(clock);
    timer.InitTimer();
    timer.SetFrameCount(c.index);
    timer.SetPal(c.pal ? 1 : 0);
    EXPECT_EQ(FileModeTimes(timer, clock, 5), c.times);
  }

  // A player 200 ms behind shows frames at once until it is on time again.
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.InitTimer();
  timer.SetFrameCount(1);
  FileModeTimes(timer, clock, 2);  // 34, 67
  clock.Advance(200);              // 267
  EXPECT_EQ(FileModeTimes(timer, clock, 7), (std::vector<std::int64_t>{267, 267, 267, 267, 267, 267, 300}));
}

TEST(FramePacingFileMode, PauseShiftsTheWholeSchedule) {
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.InitTimer();
  timer.SetFrameCount(1);
  FileModeTimes(timer, clock, 2);  // 34, 67
  timer.SetDelay();
  clock.Advance(1000);
  timer.SetDelay();  // a second pause request keeps the first start
  EXPECT_TRUE(timer.IsPaused());
  clock.Advance(500);
  timer.ReleaseDelay();
  timer.ReleaseDelay();  // play while playing changes nothing
  EXPECT_EQ(FileModeTimes(timer, clock, 2), (std::vector<std::int64_t>{1600, 1634}));
}

TEST(FramePacingFileMode, SpeedStepsScaleTheStepAndStayInRange) {
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.InitTimer();
  timer.SetFrameCount(1);
  EXPECT_EQ(timer.InCreaseSpeed(), 6);  // factor 0.5: 16.67 ms
  EXPECT_EQ(FileModeTimes(timer, clock, 3), (std::vector<std::int64_t>{17, 34, 50}));
  for (int i = 0; i < 5; ++i) timer.InCreaseSpeed();
  EXPECT_EQ(timer.InCreaseSpeed(), 9);
  for (int i = 0; i < 10; ++i) timer.DeCreaseSpeed();
  EXPECT_EQ(timer.DeCreaseSpeed(), 1);
  EXPECT_EQ(timer.GetFrameCount(), 33);  // the speed doesn't change the interval shown
}

// A ten-minute file keeps its rate to the millisecond; its sound is due on
// the same schedule, and a hold for the sound moves that schedule as a
// pause does.
TEST(FramePacingFileMode, LongFilesKeepTheirRateAndSoundIsDueOnTheSameSchedule) {
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.InitTimer();
  timer.SetFrameCount(1);
  const auto due = [&](int ahead) { return (timer.FrameDue(ahead) - clock.Now()) / 1ms; };
  EXPECT_EQ(due(0), 34);
  EXPECT_EQ(due(3), 134);
  const auto times = FileModeTimes(timer, clock, 18001);
  EXPECT_EQ(times.back() - times[1], 599967);  // 17999 frames of 33.33 ms
  EXPECT_EQ(due(0), 33);
  EXPECT_EQ(due(3), 133);
  timer.SetBuffer(250);
  EXPECT_EQ(due(0), 283);
  EXPECT_EQ(FileModeTimes(timer, clock, 2), (std::vector<std::int64_t>{times.back() + 283, times.back() + 316}));
}

TEST(FramePacingStreamMode, HoldsWhileFewFramesAreQueued) {
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.SetFrameCount(1);  // rate code 0: hold while 13 or fewer
  EXPECT_EQ(timer.StreamHold(), 13);
  for (int queued : {1, 12, 13}) EXPECT_EQ(timer.DelayTime_neo(queued), QV_cTimer::StreamAnswer::kBuffering);
  EXPECT_EQ(timer.DelayTime_neo(14), QV_cTimer::StreamAnswer::kShowNow);
  timer.SetFrameCount(5);  // rate code 4: hold only a single frame
  EXPECT_EQ(timer.StreamHold(), 1);
  EXPECT_EQ(timer.DelayTime_neo(1), QV_cTimer::StreamAnswer::kBuffering);
  EXPECT_EQ(timer.DelayTime_neo(2), QV_cTimer::StreamAnswer::kShowNow);
}

// The play thread sleeps on its queue while buffering instead of asking
// again and again: the buffering lasted until the frames came, and the next
// frame is paced from then, not from when the sleep began.
TEST(FramePacingStreamMode, BufferingThatEndsNowPacesFromNow) {
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.SetFrameCount(1);
  ASSERT_EQ(timer.DelayTime_neo(14), QV_cTimer::StreamAnswer::kShowNow);
  ASSERT_EQ(timer.DelayTime_neo(13), QV_cTimer::StreamAnswer::kBuffering);
  clock.Advance(500);
  timer.BufferedUntilNow();
  const std::int64_t woke = clock.Ms();
  ASSERT_EQ(timer.DelayTime_neo(14), QV_cTimer::StreamAnswer::kShowNow);
  EXPECT_NEAR(double(clock.Ms() - woke), 100.0 / 3, 1.0);
}

TEST(FramePacingStreamMode, OneFramePerIntervalAndEarlyWhenTooManyAreQueued) {
  struct Case {
    int index;
    bool pal;
    int queued;
    double tenFramesMs;  // from the first shown frame to the eleventh
  };
  // The first wait after a shown frame is a whole interval; while catching
  // up, every later frame comes a fraction of an interval early.
  const Case cases[] = {
      {1, false, 20, 10 * 100.0 / 3},
      {1, false, 30, 9 * 0.8 * 100.0 / 3 + 100.0 / 3},  // catch-up from 24 queued
      {2, false, 10, 10 * 200.0 / 3},                   // NTSC rate code 1: 66.67 ms
      {2, true, 10, 10 * 79.0},                         // PAL rate code 1: 79 ms
      {2, true, 14, 9 * 0.8 * 79.0 + 79.0},             // catch-up from 14 queued
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << (c.pal ? " PAL " : " NTSC ") << c.queued);
    FakeClock clock;
    QV_cTimer timer(clock);
    timer.SetFrameCount(c.index);
    timer.SetPal(c.pal);
    ASSERT_EQ(timer.DelayTime_neo(c.queued), QV_cTimer::StreamAnswer::kShowNow);
    const std::int64_t first = clock.Ms();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(timer.DelayTime_neo(c.queued), QV_cTimer::StreamAnswer::kShowNow);
    // Whole-millisecond ticks put each frame up to 1 ms after its exact time.
    EXPECT_NEAR(double(clock.Ms() - first), c.tenFramesMs, 1.0);
  }
}

TEST(FramePacingStreamMode, NewRateShowsAtOnce) {
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.SetFrameCount(5);
  EXPECT_EQ(timer.DelayTime_neo(5), QV_cTimer::StreamAnswer::kShowNow);
  const auto start = clock.Ms();
  timer.SetFrameCount(1);
  EXPECT_EQ(timer.DelayTime_neo(30), QV_cTimer::StreamAnswer::kShowNow);
  EXPECT_EQ(clock.Ms() - start, 1);  // only the per-call millisecond
}

TEST(FramePacingStreamMode, LateWaitsOneIntervalInPlayback) {
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.SetFrameCount(2);
  timer.SetPal(1);
  EXPECT_TRUE(timer.Late());
  EXPECT_EQ(clock.Ms(), 79);
}

TEST(PlaybackRequestDelay, HalfASecondPerQueuedSecondLessTheTimeSinceTheLastAnswer) {
  struct Case {
    int queued;
    int intervalMs;
    std::int64_t sinceAnswer;
    int delay;
  };
  const Case cases[] = {
      {31, 33, 100, 400},  // (31 / 30) × 500 - 100
      {30, 33, 0, 0},      // up to 30 queued: ask at once
      {90, 33, 0, 1500},
      {31, 0, 0, 0},       // no rate yet
      {60, 33, 1200, 0},   // already waited longer: never negative
      {50, 40, 0, 1000},   // PAL: 25 frames per second
      {31, 998, 0, 15500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.queued << " @" << c.intervalMs);
    FakeClock clock;
    PlaybackRequestDelay delay(clock);
    clock.Advance(c.sinceAnswer);
    delay.OnFrameQueued();
    clock.Advance(7);
    EXPECT_EQ(delay.Answer(c.queued, c.intervalMs), c.delay);
  }

  // The next measurement starts from the answer plus the delay it gave.
  FakeClock clock;
  PlaybackRequestDelay delay(clock);
  clock.Advance(100);
  delay.OnFrameQueued();
  ASSERT_EQ(delay.Answer(31, 33), 400);  // answered at 100, due at 500
  clock.Advance(450);                     // 550
  delay.OnFrameQueued();
  EXPECT_EQ(delay.Answer(61, 33), 950);  // 2 × 500 - 50
  delay.OnFirstKeyFrame();
  EXPECT_EQ(delay.Answer(61, 33), 1000);
}

TEST(FramePacingPause, WaitsHoldWhilePausedAndStopEndsThem) {
  FakeClock clock;
  QV_cTimer timer(clock);
  timer.InitTimer();
  timer.SetFrameCount(1);
  timer.SetDelay();
  auto resumed = std::async(std::launch::async, [&] { return timer.WaitWhilePaused(); });
  EXPECT_EQ(resumed.wait_for(20ms), std::future_status::timeout);
  timer.ReleaseDelay();
  EXPECT_TRUE(resumed.get());

  timer.SetDelay();
  auto frame = std::async(std::launch::async, [&] { return timer.DelayTime(); });
  EXPECT_EQ(frame.wait_for(20ms), std::future_status::timeout);
  timer.Stop();
  EXPECT_FALSE(frame.get());
  EXPECT_EQ(timer.DelayTime_neo(30), QV_cTimer::StreamAnswer::kStopped);
  EXPECT_FALSE(timer.Late());
}

// With the real clock, a stop ends a long wait instead of letting it run out.
TEST(FramePacingPause, StopEndsAWaitOnTheSteadyClock) {
  QV_cTimer timer;
  timer.InitTimer();
  timer.SetFrameCount(5);  // 998 ms per frame
  ASSERT_TRUE(timer.DelayTime());
  auto frame = std::async(std::launch::async, [&] { return timer.DelayTime(); });
  EXPECT_EQ(frame.wait_for(20ms), std::future_status::timeout);
  timer.Stop();
  EXPECT_FALSE(frame.get());
}

TEST(PausableThread, StartsOnPlayHoldsOnStopAndEndsWithItsHolder) {
  std::atomic<int> steps{0};
  std::atomic<bool> ended{false};
  {
    QV_cThread worker;
    EXPECT_FALSE(worker.IsInit());
    worker.SetThread([&](QV_cThread& self) {
      while (self.WaitWhilePaused()) {
        ++steps;
        std::this_thread::sleep_for(1ms);
      }
      ended = true;
    });
    EXPECT_TRUE(worker.IsInit());
    EXPECT_FALSE(worker.IsPlay());
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(steps.load(), 0);  // created, not started

    worker.SetPlay();
    EXPECT_TRUE(worker.IsPlay());
    while (steps.load() < 3) std::this_thread::sleep_for(1ms);
    worker.SetStop();
    EXPECT_FALSE(worker.IsPlay());
    const int atStop = steps.load();
    std::this_thread::sleep_for(30ms);
    const int held = steps.load();
    EXPECT_LE(held, atStop + 1);  // only a step already under way may finish

    worker.SetPlay();
    while (steps.load() < held + 3) std::this_thread::sleep_for(1ms);
    worker.SetStop();
  }  // destroyed while paused: stopped and joined
  EXPECT_TRUE(ended.load());
}
