// The stream window's frame queue: nothing before the first key frame, a
// bound of about three seconds that drops the oldest frames up to the next
// key frame (counted), heads held while buffering, and heads that are taken
// only if still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "window/stream_frame_queue.h"

namespace {

GopPtr Frame(bool key, int rateCode = 0, int pal = 0) {
  auto gop = std::make_unique<QV_SGOP_HEADER>();
  gop->frameType = key ? 0 : 1;
  gop->rateCode = rateCode;
  gop->pal = pal;
  gop->videoSize = 12;
  gop->AllocateData();
  return gop;
}

// Pushes a pattern: 'K' key frame, 'P' other frame.
void PushPattern(StreamFrameQueue& queue, const std::string& pattern, int rateCode = 0, int pal = 0) {
  for (char c : pattern) queue.Push(Frame(c == 'K', rateCode, pal));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// What is queued, as a pattern.
std::string Drain(StreamFrameQueue& queue) {
  std::string out;
  while (queue.Size() > 0) {
    const auto head = queue.WaitHead();
    out += head->key ? 'K' : 'P';
    queue.Pop();
  }
  return out;
}

const std::string kGroup = "K" + std::string(29, 'P');  // one key frame every 30

}  // namespace

TEST(StreamFrameQueue, DropsEverythingBeforeTheFirstKeyFrame) {
  StreamFrameQueue queue(3.0);
  EXPECT_EQ(queue.Push(Frame(false)), StreamFrameQueue::PushResult::kDroppedBeforeKey);
  EXPECT_EQ(queue.Push(Frame(false)), StreamFrameQueue::PushResult::kDroppedBeforeKey);
  EXPECT_EQ(queue.Push(Frame(true)), StreamFrameQueue::PushResult::kQueuedFirstKey);
  EXPECT_EQ(queue.Push(Frame(false)), StreamFrameQueue::PushResult::kQueued);
  EXPECT_EQ(queue.DroppedBeforeKey(), 2u);
  EXPECT_EQ(Drain(queue), "KP");
}

TEST(StreamFrameQueue, BoundDropsTheOldestFramesUpToTheNextKeyFrame) {
  struct Case {
    const char* name;
    int rateCode, pal;
    int bound;  // frames in about 3 s at the rate (never below the pacing's need)
  };
  const Case cases[] = {
      {"NTSC 30 fps", 0, 0, 90},
      {"PAL 25 fps", 0, 8, 75},
      {"NTSC 15 fps", 1, 0, 45},
      {"NTSC 1 fps", 4, 0, 6},      // 3 s would be 4; the pacing catches up from 3 queued
      {"bad rate code", 9, 0, 90},  // unknown rate: taken as 30 fps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFrameQueue queue(3.0);
    queue.Push(Frame(true, c.rateCode, c.pal));
    ASSERT_EQ(queue.BoundFrames(), c.bound);
    // Two groups fill the queue to its bound; the next frame drops the first group.
    const int firstGroup = c.bound / 2;
    PushPattern(queue, std::string(firstGroup - 1, 'P') + "K" + std::string(c.bound - firstGroup - 1, 'P'),
                c.rateCode, c.pal);
    ASSERT_EQ(queue.Size(), c.bound);
    EXPECT_EQ(queue.DroppedByBound(), 0u);
    queue.Push(Frame(false, c.rateCode, c.pal));
    EXPECT_EQ(queue.DroppedByBound(), std::uint64_t(firstGroup));
    EXPECT_EQ(queue.Size(), c.bound - firstGroup + 1);
    EXPECT_TRUE(queue.WaitHead()->key);  // what stays starts decodable
  }
}

TEST(StreamFrameQueue, WithoutAQueuedKeyFrameItResynchronisesOnTheNextOne) {
  StreamFrameQueue queue(3.0);
  PushPattern(queue, "K" + std::string(89, 'P'));
  ASSERT_EQ(queue.Size(), 90);
  PushPattern(queue, "PPP");  // the first empties the queue; all three are lost
  EXPECT_EQ(queue.Size(), 0);
  EXPECT_EQ(queue.DroppedByBound(), 93u);
  EXPECT_FALSE(queue.Accepts(false));
  EXPECT_TRUE(queue.Accepts(true));
  PushPattern(queue, "KP");
  EXPECT_EQ(Drain(queue), "KP");
  EXPECT_EQ(queue.DroppedByBound(), 93u);
}

TEST(StreamFrameQueue, AHeadDroppedWhileBeingPacedGivesWayToTheNextKeyFrame) {
  StreamFrameQueue queue(3.0);
  PushPattern(queue, Repeat(kGroup, 3));
  const auto head = queue.WaitHead();
  ASSERT_TRUE(head && head->key);
  EXPECT_EQ(head->queued, 90);
  PushPattern(queue, "P");  // overflow while the head is paced: its group goes
  const GopPtr taken = queue.Pop();
  ASSERT_NE(taken, nullptr);
  EXPECT_TRUE(taken->IsKeyFrame());
  EXPECT_EQ(taken->sequence, head->sequence + 30);
}

// Buffering: a non-key head is held until more than `hold` frames are
// queued; a key head is given at once.
TEST(StreamFrameQueue, HeadIsHeldWhileBufferingUntilMoreFramesArrive) {
  StreamFrameQueue queue(3.0);
  PushPattern(queue, "K");
  const auto key = queue.WaitHead(2);
  ASSERT_TRUE(key && key->key);
  EXPECT_FALSE(key->waited);
  queue.Pop();

  PushPattern(queue, "PP");
  std::optional<StreamFrameQueue::Head> held;
  std::atomic<bool> started{false};
  std::atomic<bool> returned{false};
  std::thread player([&] {
    started = true;
    held = queue.WaitHead(2);
    returned = true;
  });
  // On a loaded machine the thread may start late: the third frame must come
  // after the player is inside its wait, or it never has to wait at all.
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned);  // two queued: still held
  PushPattern(queue, "P");
  player.join();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->queued, 3);
  EXPECT_TRUE(held->waited);
}

TEST(StreamFrameQueue, StopEndsTheWaitAndRefusesFrames) {
  StreamFrameQueue queue(3.0);
  std::thread waiter([&] { EXPECT_FALSE(queue.WaitHead().has_value()); });
  queue.Stop();
  waiter.join();
  EXPECT_EQ(queue.Push(Frame(true)), StreamFrameQueue::PushResult::kDroppedStopped);
  EXPECT_EQ(queue.Size(), 0);
}
