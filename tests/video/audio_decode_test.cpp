// The DVR sound's path up to the device: IMA ADPCM blocks decoded by
// libavcodec, converted to the device's rate, and the volume mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "audio/audio_player.h"
#include "audio/ima_adpcm_decoder.h"
#include "audio/pcm_resampler.h"
#include "ima_adpcm.h"
#include "tone_track.h"

namespace {

// A block by hand: header {first sample 1000, step index 0, reserved}, then
// 4-bit codes, low nibble first. A code c adds ((2c + 1) * step) >> 3: code 7
// at step 7 adds 13 and moves the step index up 8 (step 16); code 0 adds
// step >> 3 and moves it down 1.
std::vector<std::uint8_t> HandBlock() {
  std::vector<std::uint8_t> block(16, 0);
  block[0] = 1000 & 0xFF;
  block[1] = 1000 >> 8;
  block[4] = 0x07;
  return block;
}

TEST(AudioDecode, HandComputedBlockGivesItsTwentyFiveSamples) {
  ImaAdpcmDecoder decoder;
  ASSERT_TRUE(decoder.IsOpen());
  std::vector<std::int16_t> samples;
  const auto block = HandBlock();
  EXPECT_EQ(decoder.Decode(block.data(), block.size(), samples), 25u);
  // Then step 16 adds 2, steps 14, 13, 12, 11, 10, 9, 8 add 1 each, step 7 adds 0.
  const std::vector<std::int16_t> expected = {1000, 1013, 1015, 1016, 1017, 1018, 1019, 1020, 1021,
                                              1022, 1022, 1022, 1022, 1022, 1022, 1022, 1022, 1022,
                                              1022, 1022, 1022, 1022, 1022, 1022, 1022};
  EXPECT_EQ(samples, expected);
}

TEST(AudioDecode, PacketsDecodeBlockByBlock) {
  ImaAdpcmDecoder decoder;
  std::vector<std::uint8_t> packet;
  for (int i = 0; i < 3; ++i) {
    auto block = HandBlock();
    block[0] = std::uint8_t(i * 10);  // first samples 0, 10, 20
    block[1] = 0;
    packet.insert(packet.end(), block.begin(), block.end());
  }
  std::vector<std::int16_t> samples;
  EXPECT_EQ(decoder.Decode(packet.data(), 48, samples), 75u);  // 3 blocks: 150 bytes of PCM
  EXPECT_EQ(samples[0], 0);
  EXPECT_EQ(samples[25], 10);
  EXPECT_EQ(samples[50], 20);

  // A trailing partial block is ignored; a damaged block (step index > 88)
  // loses only its own samples.
  samples.clear();
  EXPECT_EQ(decoder.Decode(packet.data(), 40, samples), 50u);
  packet[16 + 2] = 200;
  samples.clear();
  EXPECT_EQ(decoder.Decode(packet.data(), 48, samples), 50u);
  EXPECT_EQ(samples[25], 20);
}

TEST(AudioDecode, ResamplingKeepsDurationAndTone) {
  // One second of a 400 Hz tone at the DVR's rate.
  std::vector<std::int16_t> tone(ImaAdpcmDecoder::kSampleRate);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = std::int16_t(8000 * std::sin(2 * M_PI * 400 * double(i) / ImaAdpcmDecoder::kSampleRate));

  for (PcmFormat format : {PcmFormat{8000, 1, AV_SAMPLE_FMT_S16}, PcmFormat{48000, 2, AV_SAMPLE_FMT_S16},
                           PcmFormat{44100, 2, AV_SAMPLE_FMT_FLT}}) {
    PcmResampler resampler(ImaAdpcmDecoder::kSampleRate, format);
    ASSERT_TRUE(resampler.IsReady());
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < tone.size(); at += 1600)  // in frame-sized pieces
      resampler.Convert(tone.data() + at, std::min<std::size_t>(1600, tone.size() - at), out);
    const std::size_t frames = out.size() / std::size_t(format.BytesPerFrame());
    // All but the filter's hold-back (a few ms) comes out at once.
    EXPECT_NEAR(double(frames), format.sampleRate, format.sampleRate * 0.01) << format.sampleRate;
    // 400 zero crossings upwards per second in the first channel.
    auto sample = [&](std::size_t i) {
      const std::size_t at = i * std::size_t(format.channels);
      if (format.sampleFormat == AV_SAMPLE_FMT_FLT) return double(reinterpret_cast<const float*>(out.data())[at]);
      return double(reinterpret_cast<const std::int16_t*>(out.data())[at]);
    };
    int crossings = 0;
    for (std::size_t i = 1; i < frames; ++i) crossings += (sample(i - 1) < 0 && sample(i) >= 0);
    EXPECT_NEAR(crossings, 400, 2) << format.sampleRate;
  }
}

// The simulator's steady tones, a KiB at a time as it sends them, decode to a
// sinusoid without a jump: a click heard in live sound is not in the source.
TEST(AudioDecode, SimulatorToneDecodesWithoutAJump) {
  for (double hertz : {440.0, 550.0, 660.0, 770.0}) {
    dvrsim::AdpcmTone tone(hertz);
    ImaAdpcmDecoder decoder;
    std::vector<std::int16_t> samples;
    for (int chunk = 0; chunk < 200; ++chunk) {  // 40 s
      const auto bytes = tone.Next(1024);
      decoder.Decode(bytes.data(), bytes.size(), samples);
    }
    ASSERT_EQ(samples.size(), 200u * 1600);
    // From the second block on: the coder's step size settles within the first.
    const auto jumps = FindJumps(samples, ImaAdpcmDecoder::kSampleRate, hertz, 25, samples.size(), 0.3);
    EXPECT_TRUE(jumps.empty()) << hertz << " Hz: " << jumps.size() << " jumps, the first at sample " << jumps[0];
  }
}

TEST(AudioVolume, AttenuationFollowsTheVolumeCurve) {
  const std::vector<std::pair<int, int>> cases = {{-3, -10000}, {0, -10000}, {1, -6534}, {50, -1666},
                                                  {90, -66},     {99, 0},     {100, 0}};
  for (auto [volume, attenuation] : cases) EXPECT_EQ(AudioPlayer::AttenuationFor(volume), attenuation) << volume;
  EXPECT_EQ(AudioPlayer::GainFor(-10000), 0.0f);
  EXPECT_FLOAT_EQ(AudioPlayer::GainFor(0), 1.0f);
  EXPECT_NEAR(AudioPlayer::GainFor(-600), 0.501, 0.001);  // -6 dB
  EXPECT_NEAR(AudioPlayer::GainFor(-1666), 0.147, 0.001);
}

}  // namespace
