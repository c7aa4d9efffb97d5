// A stream window's picture delay, which its sound is aimed at, is taken
// where the operator sees the picture: from the frame's arrival to the paint
// that drew it, once that paint has been handed to the window system. First
// the bookkeeping on a made-up clock, then a live window on the offscreen
// platform: nothing is noted while pictures are only decoded, and a window
// shown again, whose late picture says nothing of the delay, keeps its figure.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <thread>

#include "gop_stream_fixture.h"
#include "window/QV_c264Wnd.h"
#include "window/picture_delay.h"
#include "window_test_support.h"

using namespace std::chrono_literals;

namespace {

using Clock = PictureDelay::Clock;

Clock::time_point At(Clock::duration t) { return Clock::time_point(t); }
std::int64_t Ticks(Clock::duration t) { return t.count(); }

}  // namespace

// One picture a frame (33 ms) from `arrivals` on, each handed over its
// delay after its frame came; returns the figure after each.
std::vector<Clock::duration> Note(PictureDelay& delay, Clock::duration& arrivals,
                                  const std::vector<Clock::duration>& delays) {
  std::vector<Clock::duration> figures;
  for (Clock::duration d : delays) {
    arrivals += 33ms;
    EXPECT_TRUE(delay.Painted(Ticks(arrivals)));
    delay.Flushed(At(arrivals + d));
    figures.push_back(Clock::duration(delay.Ticks()));
  }
  return figures;
}

std::vector<Clock::duration> Repeat(const std::vector<Clock::duration>& group, std::size_t times) {
  std::vector<Clock::duration> out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), group.begin(), group.end());
  return out;
}

TEST(PictureDelay, TheFirstPictureCountsWholeAndNothingBeforeItsHandOver) {
  PictureDelay delay;
  EXPECT_TRUE(delay.Painted(Ticks(1000ms)));
  EXPECT_EQ(delay.Ticks(), 0) << "painted, not yet handed over";
  delay.Flushed(At(1080ms));
  EXPECT_EQ(delay.Ticks(), Ticks(80ms));
}

// Streams that reorder their frames: each picture counts from its own
// frame's arrival, so pictures of one group of frames wait different times
// (a P picture whose frame came first waits longest); the figure stays at
// their mean, steady, whatever the group's size.
TEST(PictureDelay, PicturesOfReorderedFramesGiveTheirMeanSteadily) {
  struct Case {
    const char* what;
    std::vector<Clock::duration> group;  // the delays of one group's pictures, in the order shown
  };
  const Case cases[] = {
      {"three B frames, pyramid (reorder depth 2)", {400ms, 233ms, 300ms, 267ms}},
      {"two B frames (reorder depth 1)", {333ms, 233ms, 233ms}},
      {"no B frames", {267ms}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDelay delay;
    Clock::duration arrivals = 1000ms;
    Note(delay, arrivals, Repeat(c.group, 120 / c.group.size()));
    const auto figures = Note(delay, arrivals, Repeat(c.group, 12 / c.group.size()));
    const Clock::duration mean = std::accumulate(c.group.begin(), c.group.end(), Clock::duration{}) /
                                 std::int64_t(c.group.size());
    for (Clock::duration f : figures) EXPECT_NEAR(f / 1.0ms, mean / 1.0ms, 2.0);
  }
}

// Pictures that all reach the screen later are followed at once; pictures
// that come sooner only slowly, but in the end too.
TEST(PictureDelay, ALongerDelayIsFollowedSoonerThanAShorterOne) {
  struct Case {
    const char* what;
    std::vector<Clock::duration> group;  // before and after the change, longer by its shift
    Clock::duration shift;
    std::size_t pictures;  // after the change, when the figure is checked
    double atLeastMs;
  };
  const Case cases[] = {
      {"longer by 100 ms", {200ms}, 100ms, PictureDelay::kSustained, 300},
      {"longer by 100 ms, reordered frames", {300ms, 133ms, 200ms, 167ms}, 100ms, PictureDelay::kSustained, 233},
      {"shorter by 100 ms", {300ms}, -100ms, PictureDelay::kSustained, 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDelay delay;
    Clock::duration arrivals = 1000ms;
    Note(delay, arrivals, Repeat(c.group, 120 / c.group.size()));
    std::vector<Clock::duration> after = c.group;
    for (Clock::duration& d : after) d += c.shift;
    const auto figures = Note(delay, arrivals, Repeat(after, 120 / c.group.size()));
    EXPECT_GE(figures[c.pictures - 1] / 1.0ms, c.atLeastMs);
    const Clock::duration mean =
        std::accumulate(after.begin(), after.end(), Clock::duration{}) / std::int64_t(after.size());
    EXPECT_NEAR(figures.back() / 1.0ms, mean / 1.0ms, 2.0) << "followed in the end";
  }
}

TEST(PictureDelay, OnlyANewPictureWithAKnownArrivalIsNoted) {
  struct Case {
    const char* what;
    std::int64_t painted;  // arrival of the picture the second paint drew
  };
  const Case cases[] = {
      {"a repaint of the picture already noted", Ticks(1000ms)},
      {"a picture drawn late for a window shown again (arrival unknown)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDelay delay;
    ASSERT_TRUE(delay.Painted(Ticks(1000ms)));
    delay.Flushed(At(1080ms));
    EXPECT_FALSE(delay.Painted(c.painted));
    delay.Flushed(At(5000ms));
    EXPECT_EQ(delay.Ticks(), Ticks(80ms));
  }
}

TEST(PictureDelay, PicturesPaintedBeforeTheHandOverAskOnceAndTheNewestIsNoted) {
  PictureDelay delay;
  EXPECT_TRUE(delay.Painted(Ticks(1000ms)));
  EXPECT_FALSE(delay.Painted(Ticks(1033ms))) << "the hand-over is already to be noted";
  delay.Flushed(At(1100ms));
  EXPECT_EQ(delay.Ticks(), Ticks(67ms));
  // Handed over again with nothing new painted (a window not painted): kept.
  delay.Flushed(At(3000ms));
  EXPECT_EQ(delay.Ticks(), Ticks(67ms));
}

namespace {

class LiveWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    owner.resize(400, 300);
    owner.show();
    wnd = std::make_unique<QV_c264Wnd>(&owner);
    wnd->SetLive();
    wnd->InitWnd(0);
    wnd->InitEnvironment(1, QString(KARV_PROGRAM_DIR) + "/");
    wnd->setGeometry(0, 0, 358, 246);
    wnd->SetType(QV_c264Wnd::kStreamMode, &owner);
    units = ReadAccessUnits(FixtureStreamPath("cif_ntsc.264"));
    ASSERT_GE(units.size(), 45u);
  }

  void Push(std::size_t from, std::size_t to) {
    for (auto& gop : MakeGops(std::vector<AccessUnit>(units.begin() + std::ptrdiff_t(from),
                                                      units.begin() + std::ptrdiff_t(to))))
      wnd->PushFrame(std::move(gop));
  }

  // Waits (running the event loop when asked) until the window has decoded
  // more than `from` frames and then all it will.
  void Settle(bool events, std::uint64_t from = 0) {
    std::uint64_t decoded = from;
    for (int round = 0; round < 60; ++round) {
      if (events)
        RunEvents(500);
      else
        std::this_thread::sleep_for(500ms);
      const std::uint64_t now = wnd->GetStats().decoded;
      if (now > from && now == decoded) return;
      decoded = now;
    }
    FAIL() << "the window kept decoding, or decoded nothing";
  }

  RecordingOwner owner;
  std::unique_ptr<QV_c264Wnd> wnd;
  std::vector<AccessUnit> units;
};

}  // namespace

TEST_F(LiveWindow, ThePictureDelayWaitsForThePaintThatShowsThePicture) {
  wnd->show();
  RunEvents(20);
  Push(0, 30);
  // Decoded and drawn into the window's image, but no paint: the event loop
  // does not run.
  for (int i = 0; i < 3000 && wnd->GetStats().shown < 5; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(wnd->GetStats().shown, 5u);
  EXPECT_EQ(wnd->GetStats().pictureDelay, Clock::duration::zero()) << "noted before any paint";

  std::this_thread::sleep_for(300ms);
  // The paint, and the note after it.
  ASSERT_TRUE(WaitFor([&] { return wnd->GetStats().pictureDelay > Clock::duration::zero(); }));
  EXPECT_GE(wnd->GetStats().pictureDelay, 300ms) << "the paint came 300 ms after the frames";
}

TEST_F(LiveWindow, AWindowShownAgainKeepsItsFigure) {
  wnd->show();
  Push(0, 30);
  Settle(true);
  const Clock::duration figure = wnd->GetStats().pictureDelay;
  ASSERT_GT(figure, Clock::duration::zero());

  // Hidden while more frames come: decoded, never drawn. Shown again a while
  // later, the newest of them is drawn then, long after its frame came.
  wnd->hide();
  const std::uint64_t decoded = wnd->GetStats().decoded;
  Push(30, 45);
  Settle(false, decoded);
  std::this_thread::sleep_for(300ms);
  const QImage before = wnd->ShownImage();
  wnd->show();
  ASSERT_TRUE(WaitFor([&] { return wnd->ShownImage() != before; })) << "the late picture was drawn";
  RunEvents(200);  // its paint
  EXPECT_EQ(wnd->GetStats().pictureDelay, figure);
}
