/*
 * Builds the byte images of the DVR's binary replies. Reply puts the encoded header before a
 * payload, and the other functions lay out payloads at fixed offsets over zero-filled buffers.
 */
#include "reply_records.h"

#include <algorithm>

#include "wire_bytes.h"

namespace dvrsim {

Bytes Reply(std::int32_t result, std::int32_t code, std::span<const std::uint8_t> payload) {
  // The announced length is the payload's alone, without the header.
  const auto header = dvrproto::EncodeReplyHeader(result, std::uint32_t(payload.size()), code);
  Bytes bytes(header.size() + payload.size());
  std::copy(header.begin(), header.end(), bytes.begin());
  std::copy(payload.begin(), payload.end(), bytes.begin() + std::ptrdiff_t(header.size()));
  return bytes;
}

Bytes CameraInfoPayload(const std::array<bool, dvrproto::kMaxChannels>& ptz) {
  Bytes payload(dvrproto::kCameraInfoSize, 0);
  // Only byte 0 of each 36-byte record is set, so channel 2's flag lands at byte 72.
  for (std::size_t i = 0; i < ptz.size(); ++i) payload[i * dvrproto::kCameraInfoRecordSize] = ptz[i] ? 1 : 0;
  return payload;
}

Bytes ReportRecord(const QV_SDVR_REPORT& report, std::size_t size) {
  Bytes record(size, 0);
  // Each field is cast to 32 bits; offsets 0 to 3, 24 to 31 and 40 onward stay zero.
  dvrproto::WriteLe32(record, 4, std::uint32_t(report.eventTime));
  dvrproto::WriteLe32(record, 8, std::uint32_t(report.playbackTime));
  dvrproto::WriteLe32(record, 12, std::uint32_t(report.alarmInputMask));
  dvrproto::WriteLe32(record, 16, std::uint32_t(report.videoLossMask));
  dvrproto::WriteLe32(record, 20, std::uint32_t(report.motionMask));
  dvrproto::WriteLe32(record, 32, std::uint32_t(report.alarmOutputMask));
  dvrproto::WriteLe32(record, 36, std::uint32_t(report.recordingMask));
  return record;
}

Bytes ChannelTablePayload(std::span<const ChannelSetup> channels) {
  Bytes payload(channels.size() * dvrproto::kChannelInfoSize, 0);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::size_t at = i * dvrproto::kChannelInfoSize;
    // Within each entry only bytes 14 and 15 are written; the rest stays zero.
    payload[at + 14] = std::uint8_t(channels[i].rateCode);
    // Resolution keeps its low three bits and PAL adds 0x08, so resolution 2 on PAL gives 0x0A.
    payload[at + 15] = std::uint8_t((channels[i].resolution & 0x07) | (channels[i].pal ? 0x08 : 0));
  }
  return payload;
}

Bytes HourQueryPayload(const dvrproto::AvailabilityMap& map, std::uint32_t dayMask) {
  Bytes payload(map.bytes.begin(), map.bytes.end());
  // Pads the map to the hour reply size; the day mask then goes right after the map, at offset
  // kAvailabilityMapSize.
  payload.resize(dvrproto::kDayReplyPayload, 0);
  dvrproto::WriteLe32(payload, dvrproto::kAvailabilityMapSize, dayMask);
  return payload;
}

Bytes MinuteQueryPayload(const dvrproto::AvailabilityMap& map) { return Bytes(map.bytes.begin(), map.bytes.end()); }

}  // namespace dvrsim
