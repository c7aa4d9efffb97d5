#pragma once
// IMA ADPCM as the DVR carries its sound with the frames: WAV-style mono
// blocks of 16 bytes (a 4-byte header holding the first sample, then 24
// samples as nibbles), 25 samples per block, 7899 samples per second.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dvrsim {

inline constexpr int kAudioSampleRate = 7899;
inline constexpr std::size_t kAdpcmBlockBytes = 16;
inline constexpr std::size_t kAdpcmBlockSamples = 25;

class ImaAdpcmEncoder {
 public:
  // Encodes one block; the step index carries over from block to block.
  void EncodeBlock(std::span<const std::int16_t, kAdpcmBlockSamples> samples,
                   std::span<std::uint8_t, kAdpcmBlockBytes> block);

 private:
  std::uint8_t EncodeSample(int sample);

  int predictor_ = 0;
  int stepIndex_ = 0;
};

// A steady sine tone, handed out as whole ADPCM blocks.
class AdpcmTone {
 public:
  explicit AdpcmTone(double frequencyHz, int amplitude = 6000);
  // `bytes` is rounded down to whole blocks.
  std::vector<std::uint8_t> Next(std::size_t bytes);

 private:
  ImaAdpcmEncoder encoder_;
  double phase_ = 0;  // radians
  double phaseStep_;
  int amplitude_;
};

}  // namespace dvrsim
