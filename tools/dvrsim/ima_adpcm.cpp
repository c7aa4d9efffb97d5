/*
 * Encodes 16-bit mono samples as IMA ADPCM blocks and produces a sine tone as such blocks.
 * AdpcmTone::Next samples the sine 25 samples at a time and hands each block to its encoder. The
 * encoder's predictor restarts from each block's first sample, while its step index carries from
 * block to block and into each header.
 */
#include "ima_adpcm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dvrsim {
namespace {

constexpr std::array<int, 89> kStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::array<int, 16> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace

std::uint8_t ImaAdpcmEncoder::EncodeSample(int sample) {
  int step = kStepTable[std::size_t(stepIndex_)];
  int diff = sample - predictor_;
  std::uint8_t nibble = 0;
  if (diff < 0) {
    nibble = 8;
    diff = -diff;
  }
  // The decoder rebuilds the difference from the step bits; track its result
  // so encoder and decoder stay in step.
  int delta = step >> 3;
  // Bit 8 of the nibble is the sign, and bits 4, 2 and 1 take step, step/2 and step/4 off diff.
  // With step 7 and diff 10: bit 4 leaves diff 3 and delta 0 + 7, then bit 2 at step 3 leaves diff
  // 0 and delta 10. The nibble is 6, so the predictor rises by 10 and the index by 6.
  for (std::uint8_t bit = 4; bit != 0; bit >>= 1) {
    if (diff >= step) {
      nibble |= bit;
      diff -= step;
      delta += step;
    }
    step >>= 1;
  }
  // The clamps keep the predictor within int16 and the index within the step table, so a
  // full-scale jump saturates instead of leaving either range.
  predictor_ = std::clamp(predictor_ + ((nibble & 8) ? -delta : delta), -32768, 32767);
  stepIndex_ = std::clamp(stepIndex_ + kIndexTable[nibble], 0, int(kStepTable.size()) - 1);
  return nibble;
}

void ImaAdpcmEncoder::EncodeBlock(std::span<const std::int16_t, kAdpcmBlockSamples> samples,
                                  std::span<std::uint8_t, kAdpcmBlockBytes> block) {
  // Header: the first sample as it is, the step index, a zero byte.
  predictor_ = samples[0];
  block[0] = std::uint8_t(samples[0] & 0xFF);
  block[1] = std::uint8_t((samples[0] >> 8) & 0xFF);
  block[2] = std::uint8_t(stepIndex_);
  block[3] = 0;
  // Twelve bytes of two nibbles hold samples 1 to 24; with the 4-byte header that makes 16 bytes
  // and 25 samples.
  for (std::size_t i = 0; i < 12; ++i) {
    const std::uint8_t low = EncodeSample(samples[1 + 2 * i]);  // earlier sample in the low nibble
    const std::uint8_t high = EncodeSample(samples[2 + 2 * i]);
    block[4 + i] = std::uint8_t(low | high << 4);
  }
}

AdpcmTone::AdpcmTone(double frequencyHz, int amplitude)
    : phaseStep_(2 * std::numbers::pi * frequencyHz / kAudioSampleRate), amplitude_(amplitude) {}

std::vector<std::uint8_t> AdpcmTone::Next(std::size_t bytes) {
  // 1024 bytes give 64 blocks, or 1600 samples; 1030 bytes give the same 64 blocks, and the 6 left
  // over are dropped.
  const std::size_t blocks = bytes / kAdpcmBlockBytes;
  std::vector<std::uint8_t> out(blocks * kAdpcmBlockBytes);
  std::array<std::int16_t, kAdpcmBlockSamples> samples{};
  for (std::size_t b = 0; b < blocks; ++b) {
    for (auto& sample : samples) {
      sample = std::int16_t(std::lround(amplitude_ * std::sin(phase_)));
      // fmod keeps the phase within [0, 2π), so it does not grow and lose precision over a long
      // run.
      phase_ = std::fmod(phase_ + phaseStep_, 2 * std::numbers::pi);
    }
    encoder_.EncodeBlock(samples, std::span<std::uint8_t, kAdpcmBlockBytes>(out.data() + b * kAdpcmBlockBytes,
                                                                            kAdpcmBlockBytes));
  }
  return out;
}

}  // namespace dvrsim
