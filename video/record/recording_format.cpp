/*
 * Builds and parses the fixed .264 headers. Group headers copy three record bytes. Frame headers
 * pack video and audio sizes into one word, which ParseFrameHeader turns back into sizes. A
 * resolution index maps to a picture size.
 */
#include "record/recording_format.h"

namespace rec264 {

GroupHeader MakeGroupHeader(const QV_SGOP_HEADER& record) {
  GroupHeader h{};
  h[1] = std::uint8_t(record.pal);
  h[2] = std::uint8_t(record.resolution);
  h[3] = std::uint8_t(record.rateCode);
  return h;
}

GroupInfo ParseGroupHeader(const std::uint8_t* header) {
  return GroupInfo{header[1], header[2], header[3]};
}

bool CanStore(std::uint32_t videoSize, std::uint32_t audioSize) {
  return videoSize % 4 == 0 && videoSize >= kFrameDescriptorSize && videoSize <= kMaxVideoBytes && audioSize % 1024 == 0 &&
         audioSize <= kMaxAudioBytes;
}

std::uint32_t FrameHeaderWord0(std::uint32_t videoSize, std::uint32_t audioSize) {
  // Worked example: video 1000 and audio 2048 give 4000+32+2=4034; parsing gives bcnt 1008, so
  // video is 1000 and audio is 2<<10=2048.
  return videoSize * 4 + 32 + ((audioSize / 1024) & 0xF);
}

FrameHeader MakeFrameHeader(std::uint32_t videoSize, std::uint32_t audioSize) {
  FrameHeader h{};
  PutLe32(h.data(), FrameHeaderWord0(videoSize, audioSize));
  return h;
}

std::optional<FrameSizes> ParseFrameHeader(std::uint32_t word0) {
  const std::uint32_t counted = framehead2bcnt(word0);
  // A count under 16 leaves no room for the header and descriptor, so word 0 is rejected.
  if (counted < kFrameHeaderSize + kFrameDescriptorSize) return std::nullopt;
  return FrameSizes{counted - std::uint32_t(kFrameHeaderSize), framehead2acnt(word0) << 10};
}

std::optional<PictureSize> PictureSizeOf(int resolution, bool pal) {
  static constexpr PictureSize kNtsc[] = {{720, 480}, {720, 240}, {352, 240}};
  static constexpr PictureSize kPal[] = {{720, 576}, {720, 288}, {352, 288}};
  // Only indices 0 to 2 exist in both tables.
  if (resolution < 0 || resolution > 2) return std::nullopt;
  return pal ? kPal[resolution] : kNtsc[resolution];
}

}  // namespace rec264
