#pragma once
// The frame record: one video frame with its audio, as it travels from a DVR
// connection (or a .264 file) to a video window. The record and its data
// buffer are owned together; whoever holds the unique_ptr owns both.
#include <cstdint>
#include <memory>

struct QV_SGOP_HEADER {
  char magic[4] = {};          // "QVX" on live records, zero otherwise
  std::uint16_t reserved = 0;
  std::uint16_t frameType = 0;  // 0 = key frame
  std::uint32_t videoSize = 0;  // bytes of the 8-byte frame descriptor plus video
  std::uint32_t audioSize = 0;  // IMA ADPCM bytes behind the video
  std::int32_t rateCode = 0;    // frame-rate code 0 to 4
  std::unique_ptr<std::uint8_t[]> data;  // descriptor and video, then audio, then one NUL
  std::int32_t sequence = 0;    // set by the receiving video window
  std::int64_t arrived = 0;     // steady-clock ticks when that window took it (live)
  std::int32_t pal = 0;         // 0 = NTSC, anything else = PAL
  std::int32_t resolution = 0;  // resolution index
  std::int64_t recorded = 0;    // playback: the recorded second it belongs to (seconds since 1970), 0 = unknown

  bool IsKeyFrame() const { return frameType == 0; }
  bool IsPal() const { return pal != 0; }
  std::uint32_t PayloadSize() const { return videoSize + audioSize; }
  const std::uint8_t* Audio() const { return data.get() + videoSize; }

  // Allocates the data buffer for the current sizes; the bytes are left for
  // the writer to fill (no zeroing on the frame path), the trailing NUL is set.
  void AllocateData() {
    const std::size_t n = std::size_t(videoSize) + audioSize;
    data = std::make_unique_for_overwrite<std::uint8_t[]>(n + 1);
    data[n] = 0;
  }
};

using GopPtr = std::unique_ptr<QV_SGOP_HEADER>;
