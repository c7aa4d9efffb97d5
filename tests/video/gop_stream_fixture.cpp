/*
 * Turns fixture access units into the frame records a live connection would carry. Each record
 * gets a descriptor marking IDR units as key frames, then the unit padded with zeros to whole
 * 4-byte words.
 */
#include "gop_stream_fixture.h"

#include <algorithm>

#include "protocol/dvr_frames.h"
#include "protocol/frame_record.h"

bool IsKeyUnit(const AccessUnit& unit) {
  for (std::size_t i = 0; i + 3 < unit.size(); ++i) {
    // This matches a 00 00 01 start code whose NAL type (the low 5 bits) is 5. Four-byte start
    // codes also match, since they end in 00 00 01.
    if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 && (unit[i + 3] & 0x1F) == 5) return true;
  }
  return false;
}

GopPtr MakeGop(const AccessUnit& unit, bool key, const GopOptions& options) {
  QV_SFRAME_DESC desc;
  // Trailing zero bytes after the last NAL unit are allowed by Annex B.
  desc.videoBytes = std::uint32_t(dvrproto::kFrameDescSize + (unit.size() + 3) / 4 * 4);
  desc.audioBytes = std::uint32_t(options.audioBytes);
  desc.frameType = key ? 0 : 1;
  desc.rateCode = std::uint8_t(options.rateCode);
  desc.pal = options.pal;
  GopPtr gop = dvrproto::MakeLiveGop(desc);
  gop->AllocateData();
  const auto head = dvrproto::EncodeFrameDesc(desc);
  std::uint8_t* out = gop->data.get();
  // Zero-filling first leaves the padding bytes, and anything behind the video, at zero.
  std::fill(out, out + gop->PayloadSize(), std::uint8_t(0));
  std::copy(head.begin(), head.end(), out);
  std::copy(unit.begin(), unit.end(), out + dvrproto::kFrameDescSize);
  return gop;
}

std::vector<GopPtr> MakeGops(const std::vector<AccessUnit>& units, const GopOptions& options) {
  std::vector<GopPtr> gops;
  for (const AccessUnit& unit : units) gops.push_back(MakeGop(unit, IsKeyUnit(unit), options));
  return gops;
}
