#pragma once
// Video frames as a DVR sends them: the live packet header, the frame
// descriptor that starts every frame (live and playback), and the frames
// packed back to back in a playback block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dvrproto {

inline constexpr std::size_t kLiveHeaderSize = 8;
// The live packet length is a 16-bit field, so no packet (header included) is longer.
inline constexpr std::size_t kMaxLivePacket = 0xFFFF;

inline constexpr std::size_t kFrameDescSize = 8;
// Largest descriptor-plus-video size a descriptor can announce (20-bit count of 4-byte units).
inline constexpr std::uint32_t kMaxFrameVideoBytes = 0xFFFFF0u >> 2;
// Largest audio size a descriptor can announce (4-bit count of KiB).
inline constexpr std::uint32_t kMaxFrameAudioBytes = 0xFu << 10;

}  // namespace dvrproto

// Leads every packet on the live connection.
struct QV_SLIVE_HEADER {
  std::uint16_t packetLength = 0;  // whole packet, these 8 bytes included

  // Packets of 8 bytes or less carry nothing and are skipped.
  bool HasPayload() const { return packetLength > dvrproto::kLiveHeaderSize; }
  std::size_t PayloadSize() const { return HasPayload() ? packetLength - dvrproto::kLiveHeaderSize : 0; }
};

// Starts every frame. Values are as the DVR sent them: check the channel
// against the site's channel count, and the rate code before using it as an index.
struct QV_SFRAME_DESC {
  std::uint32_t videoBytes = 0;  // descriptor plus H.264 video, a multiple of 4, at least 8
  std::uint32_t audioBytes = 0;  // IMA ADPCM after the video, a multiple of 1024
  std::uint8_t channel = 0;      // 0-based, 0-63
  std::uint8_t frameType = 0;    // 0 = key frame
  std::uint8_t rateCode = 0;     // 0-15 on the wire; 0-4 are defined
  std::uint8_t resolution = 0;   // 0-7
  bool pal = false;

  bool IsKeyFrame() const { return frameType == 0; }
  std::uint32_t FrameBytes() const { return videoBytes + audioBytes; }
};

namespace dvrproto {

// Fails when fewer than 8 bytes are given.
std::optional<QV_SLIVE_HEADER> ParseLiveHeader(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kLiveHeaderSize> EncodeLiveHeader(std::uint16_t packetLength);

// Fails when fewer than 8 bytes are given or the announced video size is
// below the descriptor's own 8 bytes (such a frame has no place for itself).
std::optional<QV_SFRAME_DESC> ParseFrameDesc(std::span<const std::uint8_t> bytes);
// Sizes are truncated to what the fields can carry (video to 4-byte units,
// audio to whole KiB); the unread bits are zero.
std::array<std::uint8_t, kFrameDescSize> EncodeFrameDesc(const QV_SFRAME_DESC& desc);

// One frame of a playback block: its descriptor and all its bytes
// (descriptor, video, audio).
struct BlockFrame {
  QV_SFRAME_DESC desc;
  std::span<const std::uint8_t> bytes;
};
// The frame at the start of the rest of a block; fails when the rest holds
// no whole frame (the block ends there).
std::optional<BlockFrame> NextBlockFrame(std::span<const std::uint8_t> rest);

// Frames a playback block holds for one second at a frame-rate code; none
// for codes outside 0-4, which have no defined rate.
std::optional<int> FramesPerBlock(int rateCode, bool pal);

}  // namespace dvrproto
