/*
 * ReadWavSound loads the whole file in 64 KiB blocks up to a size limit and hands the bytes to
 * ParseWavSound. ParseWavSound walks the RIFF chunks after the 12-byte header, notes whether the
 * latest "fmt " chunk describes 16-bit mono PCM, and returns the samples of the first "data"
 * chunk. That chunk must follow an accepted format.
 */
#include "wav_sound.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace {

// Sound files are a few KiB; anything far larger is not one of ours.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Little-endian; p[3] is widened before its 24-bit shift so that a high byte cannot shift into
// int's sign bit.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

}  // namespace

std::optional<WavSound> ParseWavSound(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 12 || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()) + 8, 4) != "WAVE")
    return std::nullopt;
  WavSound sound;
  bool formatOk = false;
  // at + 8 <= size keeps the 8-byte chunk header inside the bytes.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id(reinterpret_cast<const char*>(bytes.data()) + at, 4);
    const std::size_t size = Le32(bytes.data() + at + 4);
    const std::size_t body = at + 8;
    // Comparing the size against the remaining bytes avoids overflowing body + size.
    if (size > bytes.size() - body) return std::nullopt;
    const std::uint8_t* p = bytes.data() + body;
    if (id == "fmt ") {
      if (size < 16) return std::nullopt;
      // Format tag 1 (PCM) at offset 0, channel count at 2, bits per sample at 14.
      const bool pcm16Mono = Le16(p) == 1 && Le16(p + 2) == 1 && Le16(p + 14) == 16;
      sound.sampleRate = int(Le32(p + 4));
      // A later "fmt " chunk replaces the earlier verdict.
      formatOk = pcm16Mono && sound.sampleRate > 0 && sound.sampleRate <= 192000;
    } else if (id == "data") {
      if (!formatOk) return std::nullopt;
      // An odd trailing byte of the data is dropped.
      sound.samples.resize(size / 2);
      for (std::size_t i = 0; i < sound.samples.size(); ++i) sound.samples[i] = std::int16_t(Le16(p + 2 * i));
      return sound;
    }
    at = body + size + (size & 1);  // chunks are padded to even lengths
  }
  // Bytes with no "data" chunk are refused.
  return std::nullopt;
}

std::optional<WavSound> ReadWavSound(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  char block[65536];
  // The final partial read fails but gcount still holds its bytes, so they are taken; the next
  // read gives 0 bytes and ends the loop.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.insert(bytes.end(), block, block + in.gcount());
    // The limit is checked after each block, so up to one block more than kMaxFileBytes is read
    // before refusing.
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
  }
  return ParseWavSound(bytes);
}
