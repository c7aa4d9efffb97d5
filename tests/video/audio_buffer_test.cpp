// The bounded sound buffer between the audio thread and the device, and the
// audio engine without a sound device.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "audio/audio_player.h"
#include "audio/pcm_fifo.h"

namespace {

std::vector<std::uint8_t> Ramp(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

std::vector<std::uint8_t> ReadAll(PcmFifo& fifo, std::size_t n, std::size_t* sound = nullptr) {
  std::vector<std::uint8_t> out(n, 0xEE);
  const std::size_t got = fifo.Read(out.data(), n);
  if (sound) *sound = got;
  return out;
}

std::vector<std::uint8_t> Silence(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(AudioFifo, SoundStartsOnceTheReserveIsBuffered) {
  PcmFifo fifo(100, 2);
  fifo.Open(40);
  const auto first = Ramp(30, 1);
  fifo.Write(first.data(), first.size());
  std::size_t sound = 99;
  EXPECT_EQ(ReadAll(fifo, 10, &sound), Silence(10));  // below the reserve: silence
  EXPECT_EQ(sound, 0u);
  EXPECT_EQ(fifo.Level(), 30u);

  const auto second = Ramp(10, 31);
  fifo.Write(second.data(), second.size());
  EXPECT_EQ(ReadAll(fifo, 20, &sound), Ramp(20, 1));
  EXPECT_EQ(sound, 20u);
  EXPECT_EQ(fifo.Underruns(), 0u);
}

// Sound that trickles in at its own pace is heard one reserve after the
// start, however little of it has come by then.
TEST(AudioFifo, SoundStartsOnceTheReservesLengthOfSilenceIsPlayed) {
  PcmFifo fifo(100, 2);
  fifo.Open(40);
  const auto data = Ramp(10, 1);
  fifo.Write(data.data(), data.size());
  EXPECT_EQ(ReadAll(fifo, 30), Silence(30));
  std::size_t sound = 0;
  EXPECT_EQ(ReadAll(fifo, 20, &sound), Join(Silence(10), data));  // the reserve ends within this read
  EXPECT_EQ(sound, 10u);
  EXPECT_EQ(fifo.Underruns(), 0u);  // nothing more had come: sound had not started yet

  // A device that took a while to start has waited that much of the reserve.
  PcmFifo late(100, 2);
  late.Open(40, 30);
  late.Write(data.data(), data.size());
  EXPECT_EQ(ReadAll(late, 20, &sound), Join(Silence(10), data));

  // Nothing buffered at all when the reserve is over: silence until it comes.
  PcmFifo empty(100, 2);
  empty.Open(4);
  EXPECT_EQ(ReadAll(empty, 10, &sound), Silence(10));
  empty.Write(data.data(), 4);
  EXPECT_EQ(ReadAll(empty, 4, &sound), Ramp(4, 1));
}

TEST(AudioFifo, UnderrunPlaysSilenceAndWaitsForTheReserveAgain) {
  PcmFifo fifo(100, 2);
  fifo.Open(20);
  const auto data = Ramp(24, 1);
  fifo.Write(data.data(), data.size());
  std::size_t sound = 0;
  EXPECT_EQ(ReadAll(fifo, 30, &sound), Join(data, Silence(6)));
  EXPECT_EQ(sound, 24u);
  EXPECT_EQ(fifo.Underruns(), 1u);

  fifo.Write(data.data(), 10);  // below the reserve, and only 6 of its 20 silent bytes played
  EXPECT_EQ(ReadAll(fifo, 4, &sound), Silence(4));
  fifo.Write(data.data() + 10, 10);  // the reserve is buffered
  EXPECT_EQ(ReadAll(fifo, 4, &sound), Ramp(4, 1));
  EXPECT_EQ(fifo.Underruns(), 1u);  // silence while waiting is no new underrun
}

// Between a stop and the device's new start nothing is taken: sound queued
// meanwhile is all heard after the start.
TEST(AudioFifo, ClearedBufferGivesSilenceAndKeepsNewSoundUntilOpened) {
  PcmFifo fifo(100, 2);
  const auto old = Ramp(20, 100);
  fifo.Open(0);
  fifo.Write(old.data(), old.size());
  fifo.Clear();
  EXPECT_EQ(fifo.Level(), 0u);
  const auto fresh = Ramp(12, 1);
  fifo.Write(fresh.data(), fresh.size());
  EXPECT_EQ(ReadAll(fifo, 8), Silence(8));
  EXPECT_EQ(fifo.Level(), 12u);
  fifo.Open(12);
  EXPECT_EQ(ReadAll(fifo, 12), fresh);
}

TEST(AudioFifo, OverrunDropsTheOldestWholeFrames) {
  PcmFifo fifo(20, 2);
  fifo.Open(0);
  const auto a = Ramp(16, 1);
  const auto b = Ramp(7 * 2, 101);
  fifo.Write(a.data(), a.size());
  fifo.Write(b.data(), b.size());  // 30 bytes for 20: the oldest 10 go
  EXPECT_EQ(fifo.Level(), 20u);
  EXPECT_EQ(fifo.DroppedBytes(), 10u);
  std::vector<std::uint8_t> expected(a.begin() + 10, a.end());
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(ReadAll(fifo, 20), expected);

  const auto huge = Ramp(50, 0);  // more than the whole buffer at once: its newest part stays
  fifo.Write(huge.data(), huge.size());
  EXPECT_EQ(fifo.DroppedBytes(), 40u);
  EXPECT_EQ(ReadAll(fifo, 20), std::vector<std::uint8_t>(huge.end() - 20, huge.end()));

  fifo.Write(a.data(), a.size());
  fifo.Clear();
  EXPECT_EQ(fifo.Level(), 0u);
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
  player.SetAudioData(second.data(), int(second.size()));
  EXPECT_TRUE(WaitFor([&] { return player.BufferedBytes() > 0; }));

  player.StopSound();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.Attenuation(), AudioPlayer::kSilentAttenuation);
  EXPECT_EQ(player.BufferedBytes(), 0u);

  player.SetAudioData(nullptr, 10);
  player.SetAudioData(second.data(), 0);
  player.SetAudioData(second.data(), -5);
  player.Close();
  player.Close();
  player.SetAudioData(second.data(), int(second.size()));  // after Close: ignored
  EXPECT_EQ(player.BufferedBytes(), 0u);
}

TEST(AudioPlayer, BufferNeverHoldsMoreThanTheRing) {
  AudioPlayer player;
  if (player.HasDevice()) GTEST_SKIP() << "a sound device drains the buffer while the test fills it";
  player.Play();
  const auto second = AdpcmSecond();
  // Five seconds of sound at once: the newest two seconds stay.
  for (int i = 0; i < 5; ++i) player.SetAudioData(second.data(), int(second.size()));
  EXPECT_TRUE(WaitFor([&] { return player.BufferedBytes() == player.BufferCapacity(); }));
  EXPECT_EQ(player.BufferCapacity(), 2u * 8000 * 2);  // 2 s of 8000 Hz 16-bit mono
  EXPECT_EQ(player.DroppedPackets(), 0u);
}

}  // namespace
