#pragma once
// Reads the program's sound files: RIFF WAVE, PCM, 16-bit, mono (what the
// build's sound generator writes). Anything else is refused.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct WavSound {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;
};

std::optional<WavSound> ReadWavSound(const std::filesystem::path& file);
// The same, from the file's bytes.
std::optional<WavSound> ParseWavSound(const std::vector<std::uint8_t>& bytes);
