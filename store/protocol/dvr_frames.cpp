/*
 * Parses and encodes the 8-byte live packet header and the 8-byte frame descriptor, splits a
 * playback block into frames, and maps a rate code to frames per block. The header's length is
 * big-endian at offset 2. The descriptor's fields are bit-packed into two little-endian 32-bit
 * words.
 */
#include "dvr_frames.h"

#include "wire_bytes.h"

namespace dvrproto {

std::optional<QV_SLIVE_HEADER> ParseLiveHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kLiveHeaderSize) return std::nullopt;
  return QV_SLIVE_HEADER{ReadBe16(bytes, 2)};
}

std::array<std::uint8_t, kLiveHeaderSize> EncodeLiveHeader(std::uint16_t packetLength) {
  std::array<std::uint8_t, kLiveHeaderSize> bytes{};
  WriteBe16(bytes, 2, packetLength);
  return bytes;
}

std::optional<QV_SFRAME_DESC> ParseFrameDesc(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kFrameDescSize) return std::nullopt;
  const std::uint32_t word0 = ReadLe32(bytes, 0);
  const std::uint32_t word1 = ReadLe32(bytes, 4);
  QV_SFRAME_DESC desc;
  // Bits 4-23 hold a count of 4-byte units, so masking and shifting right by 2 yields bytes. For
  // example, word0 0x1000 (count 0x100) gives 1024.
  desc.videoBytes = (word0 & 0xFFFFF0u) >> 2;
  // The low 4 bits count KiB of audio, so 3 gives 3072 bytes.
  desc.audioBytes = (word0 & 0xFu) << 10;
  desc.channel = std::uint8_t((word0 >> 24) & 0x3F);
  desc.frameType = std::uint8_t(word0 >> 30);
  desc.rateCode = std::uint8_t((word1 >> 24) & 0xF);
  desc.resolution = std::uint8_t((word1 >> 28) & 0x7);
  desc.pal = (word1 >> 31) != 0;
  if (desc.videoBytes < kFrameDescSize) return std::nullopt;
  return desc;
}

std::array<std::uint8_t, kFrameDescSize> EncodeFrameDesc(const QV_SFRAME_DESC& desc) {
  // This inverts the parse shifts. For example, videoBytes 1030 encodes as 1028 and audioBytes
  // 1500 as 1024.
  const std::uint32_t word0 = ((desc.videoBytes << 2) & 0xFFFFF0u) | ((desc.audioBytes >> 10) & 0xFu) |
                              std::uint32_t(desc.channel & 0x3F) << 24 | std::uint32_t(desc.frameType & 0x3) << 30;
  const std::uint32_t word1 = std::uint32_t(desc.rateCode & 0xF) << 24 | std::uint32_t(desc.resolution & 0x7) << 28 |
                              std::uint32_t(desc.pal ? 1 : 0) << 31;
  std::array<std::uint8_t, kFrameDescSize> bytes{};
  WriteLe32(bytes, 0, word0);
  WriteLe32(bytes, 4, word1);
  return bytes;
}

std::optional<BlockFrame> NextBlockFrame(std::span<const std::uint8_t> rest) {
  const auto desc = ParseFrameDesc(rest);
  if (!desc || rest.size() < desc->FrameBytes()) return std::nullopt;
  return BlockFrame{*desc, rest.first(desc->FrameBytes())};
}

std::optional<int> FramesPerBlock(int rateCode, bool pal) {
  static constexpr int kNtsc[] = {30, 15, 7, 3, 1};
  static constexpr int kPal[] = {25, 12, 6, 3, 1};
  // For example, code 1 gives 15 frames for NTSC or 12 for PAL, and code 5 returns nullopt.
  if (rateCode < 0 || rateCode >= int(std::size(kNtsc))) return std::nullopt;
  return pal ? kPal[rateCode] : kNtsc[rateCode];
}

}  // namespace dvrproto
