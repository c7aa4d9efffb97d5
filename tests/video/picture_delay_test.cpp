// A stream window's picture delay, which its sound is aimed at, is taken
// where the operator sees the picture: from the frame's arrival to the paint
// that drew it, once that paint has been handed to the window system. First
// the bookkeeping on a made-up clock, then a live window on the offscreen
// platform: nothing is noted while pictures are only decoded, and a window
// shown again, whose late picture says nothing of the delay, keeps its figure.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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

TEST(PictureDelay, TheFirstPictureCountsWholeAndEachLaterOneMovesTheFigureAQuarter) {
  PictureDelay delay;
  EXPECT_TRUE(delay.Painted(Ticks(1000ms)));
  EXPECT_EQ(delay.Ticks(), 0) << "painted, not yet handed over";
  delay.Flushed(At(1080ms));
  EXPECT_EQ(delay.Ticks(), Ticks(80ms));

  EXPECT_TRUE(delay.Painted(Ticks(1100ms)));
  delay.Flushed(At(1260ms));  // 160 ms
  EXPECT_EQ(delay.Ticks(), Ticks(100ms));  // 80 + (160 - 80) / 4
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
