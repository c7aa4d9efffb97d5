// The bounded sound buffer between the audio thread and the device, and the
// audio engine without a sound device.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/audio_player.h"
#include "audio/pcm_fifo.h"

namespace {

using Clock = PcmFifo::Clock;
using std::chrono::milliseconds;

// 1000 frames a second of 16-bit mono: one millisecond is one sample.
constexpr PcmFormat kFormat{1000, 1, AV_SAMPLE_FMT_S16};
const Clock::time_point kT0 = Clock::time_point() + std::chrono::hours(1);

Clock::time_point At(int ms) { return kT0 + milliseconds(ms); }

// A chunk of ms samples, all of value v.
std::vector<std::uint8_t> Chunk(int ms, std::int16_t v) {
  std::vector<std::int16_t> samples(std::size_t(ms), v);
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// Reads ms samples heard from `from` on.
std::vector<std::int16_t> Hear(PcmFifo& fifo, int from, int ms) {
  std::vector<std::uint8_t> bytes(std::size_t(ms) * 2, 0xEE);
  fifo.Read(bytes.data(), bytes.size(), At(from));
  std::vector<std::int16_t> samples{};
  samples.resize(std::size_t(ms));
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  return samples;
}

// Where the samples' value is v (fades aside: the samples that reach v).
std::vector<int> Where(const std::vector<std::int16_t>& s, std::int16_t v) {
  std::vector<int> at;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == v) at.push_back(int(i));
  return at;
}

// The largest step between neighbouring samples: a click.
int LargestStep(const std::vector<std::int16_t>& s) {
  int step = 0;
  for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(int(s[i]) - int(s[i - 1])));
  return step;
}

void Write(PcmFifo& fifo, int dueMs, const std::vector<std::uint8_t>& chunk) {
  fifo.Write(chunk.data(), chunk.size(), At(dueMs));
}

// Floor: a chunk is heard from its due, not before; at a start it fades in.
TEST(AudioFifo, ChunkWaitsInSilenceUntilItsDueAndFadesIn) {
  PcmFifo fifo(10000, kFormat);
  Write(fifo, 50, Chunk(100, 8000));
  const auto heard = Hear(fifo, 0, 200);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(heard[std::size_t(i)], 0) << i;
  EXPECT_GT(heard[50], 0);
  EXPECT_LT(heard[50], 8000);  // fading in
  EXPECT_EQ(heard[50 + PcmFifo::kFadeMilliseconds - 1], 8000);
  EXPECT_LE(LargestStep(heard), 8000 / PcmFifo::kFadeMilliseconds);  // no click in, nor out (it runs dry)
  EXPECT_EQ(fifo.Underruns(), 1u);
  EXPECT_EQ(fifo.LastLateness(), milliseconds(0));
}

// Chunks that follow on are heard back to back, also when the writer's dues
// jitter late; a real gap in the sound is heard as one.
TEST(AudioFifo, FollowingChunksPlayBackToBackThroughJitterButAGapStays) {
  PcmFifo fifo(10000, kFormat);
  Write(fifo, 0, Chunk(100, 1000));
  Write(fifo, 100 + PcmFifo::kJitterMilliseconds, Chunk(100, 2000));  // late: jitter
  Write(fifo, 250, Chunk(100, 3000));  // follows on
  const auto heard = Hear(fifo, 0, 300);
  EXPECT_EQ(Where(heard, 1000).back(), 99);
  EXPECT_EQ(Where(heard, 2000).front(), 100);
  EXPECT_EQ(Where(heard, 3000).front(), 200);
  EXPECT_EQ(LargestStep(heard), 1000);  // the steps between the chunks' own levels, no dip

  // A change of delay moves what follows: later, after a silence.
  PcmFifo moved(10000, kFormat);
  Write(moved, 0, Chunk(100, 1000));
  Write(moved, 100, Chunk(100, 2000));
  Hear(moved, 0, 50);
  moved.SetDelay(milliseconds(80));
  EXPECT_EQ(Where(Hear(moved, 50, 250), 2000).front(), 100 + 80 - 50 + PcmFifo::kFadeMilliseconds - 1);

  // A file's sound follows on whatever its due.
  PcmFifo file(10000, kFormat);
  Write(file, 0, Chunk(100, 1000));
  file.Write(Chunk(100, 2000).data(), 200, At(300), /*followOn=*/true);
  EXPECT_EQ(Where(Hear(file, 0, 300), 2000).front(), 100);

  PcmFifo gap(10000, kFormat);
  Write(gap, 0, Chunk(100, 1000));
  Write(gap, 100 + PcmFifo::kJitterMilliseconds + 20, Chunk(100, 2000));
  const auto gapped = Hear(gap, 0, 400);
  EXPECT_EQ(Where(gapped, 2000).front(), 100 + PcmFifo::kJitterMilliseconds + 20 + PcmFifo::kFadeMilliseconds - 1);
  EXPECT_LE(LargestStep(gapped), 2000 / PcmFifo::kFadeMilliseconds);  // faded out and in
}

// Ceiling: sound that runs late against its dues (after the device was slow,
// or chunks that arrived early) is cut at the next chunk boundary: as much
// goes as it is late, whole chunks while they are later than their length,
// and the cut is faded, not clicked.
TEST(AudioFifo, LateChunksAreTrimmedAtTheirBoundaryWithoutAClick) {
  PcmFifo fifo(100000, kFormat);
  // Chunk k at 1000 (k + 1) + 1, a level no fade of another chunk gives.
  // Chunk 0 is due now; the others are due 600 ms before they would follow it.
  Write(fifo, 0, Chunk(100, 1001));
  for (int k = 1; k < 10; ++k) Write(fifo, 100 * k - 600, Chunk(100, std::int16_t(1000 * (k + 1) + 1)));
  auto heard = Hear(fifo, 0, 50);
  EXPECT_EQ(heard[49], 1001);
  heard = Hear(fifo, 50, 400);
  // Chunk 0 plays out (its tail faded: a trim follows); chunks 1 to 6 are
  // too late; chunk 7 is heard in time.
  EXPECT_TRUE(Where(heard, 2001).empty());
  EXPECT_TRUE(Where(heard, 7001).empty());
  EXPECT_EQ(Where(heard, 1001).back(), 100 - 50 - PcmFifo::kFadeMilliseconds);
  EXPECT_EQ(Where(heard, 8001).front(), 100 - 50 + PcmFifo::kFadeMilliseconds - 1);
  EXPECT_EQ(Where(heard, 9001).front(), 200 - 50);
  EXPECT_LE(LargestStep(heard), 10001 / PcmFifo::kFadeMilliseconds + 1);  // the fades' steps: no jump
  EXPECT_EQ(fifo.TrimmedChunks(), 6u);
  EXPECT_EQ(fifo.LastLateness(), milliseconds(0));

  // The device stops reading mid-chunk (a stall, or its stream is made
  // again): the rest of that chunk is late by then and goes too.
  PcmFifo broken(100000, kFormat);
  for (int k = 0; k < 10; ++k) Write(broken, 100 * k, Chunk(100, std::int16_t(1000 * (k + 1) + 1)));
  Hear(broken, 0, 50);
  heard = Hear(broken, 500, 200);  // 450 ms without a read
  EXPECT_TRUE(Where(heard, 1001).empty());
  EXPECT_EQ(Where(heard, 6001).front(), PcmFifo::kFadeMilliseconds - 1);

  // Late by less than a chunk: only the late part goes, and what is left
  // is heard in time. Chunk 1 is due 80 ms before chunk 0 ends.
  PcmFifo part(100000, kFormat);
  Write(part, 0, Chunk(100, 1001));
  Write(part, 20, Chunk(100, 2001));
  Write(part, 120, Chunk(100, 3001));
  heard = Hear(part, 0, 250);
  ASSERT_FALSE(Where(heard, 2001).empty()) << "chunk 1 dropped whole";
  EXPECT_EQ(Where(heard, 1001).back(), 100 - PcmFifo::kFadeMilliseconds);
  EXPECT_EQ(Where(heard, 2001).front(), 100 + PcmFifo::kFadeMilliseconds - 1);
  EXPECT_EQ(Where(heard, 3001).front(), 120);
  EXPECT_EQ(part.TrimmedChunks(), 1u);
  EXPECT_EQ(part.DroppedBytes(), 80u * 2);
  // So after the device stopped reading mid-chunk for less than the rest.
  PcmFifo paused(100000, kFormat);
  Write(paused, 0, Chunk(200, 1001));
  Write(paused, 200, Chunk(100, 2001));
  Hear(paused, 0, 50);
  heard = Hear(paused, 120, 200);  // 70 ms without a read
  ASSERT_FALSE(Where(heard, 1001).empty()) << "the rest of chunk 0 dropped whole";
  EXPECT_EQ(Where(heard, 1001).front(), PcmFifo::kFadeMilliseconds - 1);
  EXPECT_EQ(Where(heard, 2001).front(), 200 - 120);
  EXPECT_EQ(paused.DroppedBytes(), 70u * 2);
  heard.resize(200 - 120);  // the cut fades in; chunk 1 follows on from chunk 0
  EXPECT_LE(LargestStep(heard), 1001 / PcmFifo::kFadeMilliseconds + 1);

  // Late within the tolerance: played on, not trimmed.
  PcmFifo slight(100000, kFormat);
  Write(slight, 0, Chunk(100, 1000));
  Write(slight, 100, Chunk(100, 2000));
  heard = Hear(slight, PcmFifo::kLateToleranceMilliseconds, 200);
  EXPECT_EQ(Where(heard, 2000).front(), 100);
  EXPECT_EQ(slight.TrimmedChunks(), 0u);

  // A file's sound that starts late (after a stop, the device's first read
  // took silence past its due) is heard whole from its first chunk, the
  // others following on; once it sounds, the ceiling holds again.
  PcmFifo file(100000, kFormat);
  for (int k = 0; k < 3; ++k) file.Write(Chunk(100, std::int16_t(1000 * (k + 1))).data(), 200, At(100 * k), true);
  heard = Hear(file, 100, 300);
  EXPECT_EQ(Where(heard, 1000).front(), PcmFifo::kFadeMilliseconds - 1);
  EXPECT_EQ(Where(heard, 2000).front(), 100);
  EXPECT_EQ(Where(heard, 3000).front(), 200);
  EXPECT_EQ(file.TrimmedChunks(), 0u);
  EXPECT_EQ(file.StartLateness(), milliseconds(100));  // its picture waits as long
  file.Write(Chunk(100, 4000).data(), 200, At(400), true);
  file.Write(Chunk(100, 5000).data(), 200, At(500), true);
  heard = Hear(file, 600, 200);  // 200 ms late by a stall of the device
  EXPECT_TRUE(Where(heard, 4000).empty());
  EXPECT_TRUE(Where(heard, 5000).empty());
  EXPECT_EQ(file.TrimmedChunks(), 2u);

  // One that starts late by a little less than the ceiling starts its
  // timeline there too: a next read 10 ms behind loses nothing.
  PcmFifo nearly(100000, kFormat);
  for (int k = 0; k < 3; ++k) nearly.Write(Chunk(100, std::int16_t(1000 * (k + 1))).data(), 200, At(100 * k), true);
  const int startLate = PcmFifo::kLateToleranceMilliseconds - 5;
  heard = Hear(nearly, startLate, 100);
  EXPECT_EQ(Where(heard, 1000).front(), PcmFifo::kFadeMilliseconds - 1);
  heard = Hear(nearly, startLate + 110, 200);
  ASSERT_FALSE(Where(heard, 2000).empty()) << "the second chunk was trimmed";
  EXPECT_EQ(Where(heard, 2000).front(), 0);
  EXPECT_EQ(Where(heard, 3000).front(), 100);
  EXPECT_EQ(nearly.TrimmedChunks(), 0u);

  // One kept while no device read it starts within the limit: its oldest
  // chunks go, rather than hold its picture back longer.
  PcmFifo stale(100000, kFormat);
  for (int k = 0; k < 8; ++k)
    stale.Write(Chunk(100, std::int16_t(1000 * (k + 1) + 1)).data(), 200, At(100 * k), true);
  heard = Hear(stale, PcmFifo::kStartShiftLimitMilliseconds + 250, 100);
  EXPECT_TRUE(Where(heard, 3001).empty());
  EXPECT_EQ(Where(heard, 4001).front(), PcmFifo::kFadeMilliseconds - 1);
  EXPECT_EQ(stale.StartLateness(), milliseconds(PcmFifo::kStartShiftLimitMilliseconds - 50));
  stale.Clear();
  EXPECT_FALSE(stale.StartLateness());  // until the next start

  // One that is early is known to start on time from the first read that
  // reaches it, while it waits for its due.
  PcmFifo early(100000, kFormat);
  early.Write(Chunk(100, 1000).data(), 200, At(50), true);
  Hear(early, 0, 20);
  EXPECT_EQ(early.StartLateness(), milliseconds(0));
}

TEST(AudioFifo, OverrunDropsTheOldestChunksAndClearForgetsAll) {
  PcmFifo fifo(400, kFormat);  // 200 ms
  for (int k = 0; k < 3; ++k) Write(fifo, 100 * k, Chunk(100, std::int16_t(1000 * (k + 1))));
  EXPECT_EQ(fifo.Level(), 400u);
  EXPECT_EQ(fifo.DroppedBytes(), 200u);
  EXPECT_EQ(Where(Hear(fifo, 100, 100), 2000).back(), 99);

  fifo.Clear();
  EXPECT_EQ(fifo.Level(), 0u);
  Write(fifo, 500, Chunk(50, 500));  // after a clear: heard at its own due, no chain to the old sound
  EXPECT_EQ(Where(Hear(fifo, 400, 200), 500).front(), 100 + PcmFifo::kFadeMilliseconds - 1);
}

// One second of ADPCM: 316 blocks of 16 bytes with a fixed tone.
std::vector<std::uint8_t> AdpcmSecond() {
  std::vector<std::uint8_t> bytes(316 * 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i % 16 < 4) ? 0 : std::uint8_t(0x7F);
  return bytes;
}

template <typename Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 500 && !pred(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

TEST(AudioPlayer, WorksSilentlyWithoutASoundDevice) {
  int volume = 50;
  AudioPlayer player([&volume] { return volume; });
  player.Play();
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_EQ(player.Attenuation(), -1666);

  const auto second = AdpcmSecond();
  const auto later = AudioPlayer::Clock::now() + std::chrono::seconds(60);
  player.SetAudioData(second.data(), int(second.size()), later);
  EXPECT_TRUE(WaitFor([&] { return player.BufferedBytes() > 0; }));

  player.StopSound();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.Attenuation(), AudioPlayer::kSilentAttenuation);
  EXPECT_EQ(player.BufferedBytes(), 0u);

  player.SetAudioData(nullptr, 10, later);
  player.SetAudioData(second.data(), 0, later);
  player.SetAudioData(second.data(), -5, later);
  player.Close();
  player.Close();
  player.SetAudioData(second.data(), int(second.size()), later);  // after Close: ignored
  EXPECT_EQ(player.BufferedBytes(), 0u);
}

TEST(AudioPlayer, BufferNeverHoldsMoreThanTheRing) {
  AudioPlayer player;
  if (player.HasDevice()) GTEST_SKIP() << "a sound device drains the buffer while the test fills it";
  player.Play();
  const auto second = AdpcmSecond();
  // Five seconds of sound at once: the newest two seconds stay.
  const auto later = AudioPlayer::Clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 5; ++i) player.SetAudioData(second.data(), int(second.size()), later + std::chrono::seconds(i));
  EXPECT_TRUE(WaitFor([&] { return player.BufferedBytes() > player.BufferCapacity() / 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(player.BufferedBytes(), player.BufferCapacity());
  EXPECT_EQ(player.BufferCapacity(), 2u * 8000 * 2);  // 2 s of 8000 Hz 16-bit mono
  EXPECT_EQ(player.DroppedPackets(), 0u);
}

}  // namespace
