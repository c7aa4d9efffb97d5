#pragma once
// Byte layout of a .264 recording. All integers are little-endian:
//   file header   32 bytes, all zero
//   group header  32 bytes before frames 0, 30, 60, ...: byte 1 PAL flag,
//                 byte 2 resolution index, byte 3 rate code (low bytes of
//                 the record fields of the group's first frame), rest zero
//   frame header  8 bytes before every frame: word 0 packs the frame size in
//                 the DVR descriptor's encoding, word 1 is zero
//   frame data    descriptor and video, then audio
// The file has no frame count, index or time stamps; pacing comes from the
// rate code.
#include "protocol/QV_SGOP_HEADER.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace rec264 {

inline constexpr std::size_t kFileHeaderSize = 32;
inline constexpr std::size_t kGroupHeaderSize = 32;
inline constexpr std::size_t kFrameHeaderSize = 8;
// Every frame's data starts with the DVR's 8-byte frame descriptor.
inline constexpr std::size_t kFrameDescriptorSize = 8;
inline constexpr int kFramesPerGroup = 30;

// Word 0 holds (video + 8) / 4 in 20 bits and the audio KiB in 4 bits, so
// only these sizes can be stored without losing bytes on the way back.
inline constexpr std::uint32_t kMaxVideoBytes = 0xFFFFFu * 4 - 8;
inline constexpr std::uint32_t kMaxAudioBytes = 15u * 1024;

// Rate codes a reader can pace (index = code + 1 into the interval table).
inline constexpr int kRateCodeCount = 5;

using FileHeader = std::array<std::uint8_t, kFileHeaderSize>;
using GroupHeader = std::array<std::uint8_t, kGroupHeaderSize>;
using FrameHeader = std::array<std::uint8_t, kFrameHeaderSize>;

inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// The raw group-header bytes; any non-zero PAL byte means PAL (live frames
// store 8, playback frames 1).
struct GroupInfo {
  std::uint8_t pal = 0;
  std::uint8_t resolution = 0;
  std::uint8_t rateCode = 0;

  bool IsPal() const { return pal != 0; }
  bool HasValidRate() const { return rateCode < kRateCodeCount; }
};

GroupHeader MakeGroupHeader(const QV_SGOP_HEADER& record);
GroupInfo ParseGroupHeader(const std::uint8_t* header);

// True when the frame's sizes survive the frame-header encoding: video a
// multiple of 4 holding at least the descriptor, audio whole KiB, both
// within the field widths.
bool CanStore(std::uint32_t videoSize, std::uint32_t audioSize);

// Word 0 = video × 4 + 32 + audio KiB (only meaningful for CanStore sizes).
std::uint32_t FrameHeaderWord0(std::uint32_t videoSize, std::uint32_t audioSize);
FrameHeader MakeFrameHeader(std::uint32_t videoSize, std::uint32_t audioSize);

// The two fields of word 0 as the DVR descriptor defines them.
inline std::uint32_t framehead2acnt(std::uint32_t word0) { return word0 & 0xF; }
inline std::uint32_t framehead2bcnt(std::uint32_t word0) { return (word0 & 0xFFFFF0) >> 2; }

struct FrameSizes {
  std::uint32_t video = 0;  // descriptor plus video
  std::uint32_t audio = 0;
};

// Sizes of the frame behind a header; nullopt when word 0 cannot describe a
// frame (its count leaves no room for the frame descriptor). Readers end the
// recording there: without a descriptor nothing can be decoded or converted.
std::optional<FrameSizes> ParseFrameHeader(std::uint32_t word0);

struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

// Picture size of a resolution index; nullopt for an index outside the table.
std::optional<PictureSize> PictureSizeOf(int resolution, bool pal);

}  // namespace rec264
