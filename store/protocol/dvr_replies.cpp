/*
 * Turns raw DVR reply bytes into typed values, and encodes the reply header. Each parser checks
 * the span's length before reading fixed little-endian offsets, and returns nullopt when a size
 * rule fails. The header is read first: its payloadLength says how many payload bytes follow, and
 * its code tells a channel table or playback block apart from a query's answer.
 */
#include "dvr_replies.h"

#include "wire_bytes.h"

std::optional<int> QV_SREPLY_HEADER::BlockChannel() const {
  // Computed in 64 bits so a code near INT32_MIN cannot overflow; code 105 gives channel 4, while
  // code 117 gives 16, which is out of range.
  const std::int64_t n = std::int64_t(code) - dvrproto::kCodeFirstBlock;
  if (n < 0 || n >= dvrproto::kMaxChannels) return std::nullopt;
  return int(n);
}

std::int32_t QV_SREPLY_HEADER::AnswerCode() const {
  // The optional converts to bool by having a value, so code 101 (channel 0) still counts as a
  // block.
  return IsChannelTable() || BlockChannel() ? code : dvrproto::kCodeQueryAnswer;
}

namespace dvrproto {

std::optional<QV_SREPLY_HEADER> ParseReplyHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kReplyHeaderSize) return std::nullopt;
  const std::int32_t length = ReadLeI32(bytes, 8);
  // A negative length skips the cap and becomes 0 below; a length of 16 MiB + 1 is rejected.
  if (length > 0 && std::uint32_t(length) > kMaxReplyPayload) return std::nullopt;
  QV_SREPLY_HEADER header;
  header.result = ReadLeI32(bytes, 0);
  header.payloadLength = length > 0 ? std::uint32_t(length) : 0;
  header.code = ReadLeI32(bytes, 12);
  return header;
}

std::array<std::uint8_t, kReplyHeaderSize> EncodeReplyHeader(std::int32_t result, std::uint32_t payloadLength,
                                                             std::int32_t code) {
  // Bytes 4-7 and 16-127 stay zero.
  std::array<std::uint8_t, kReplyHeaderSize> bytes{};
  WriteLe32(bytes, 0, std::uint32_t(result));
  WriteLe32(bytes, 8, payloadLength);
  WriteLe32(bytes, 12, std::uint32_t(code));
  return bytes;
}

CameraInfoTable ParseCameraInfo(std::span<const std::uint8_t> payload) {
  CameraInfoTable cameras{};
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const std::size_t at = i * kCameraInfoRecordSize;
    // Byte 0 of each 36-byte record, so camera 2 reads byte 72; a short payload leaves later
    // cameras zero.
    if (at < payload.size()) cameras[i].ptz = payload[at];
  }
  return cameras;
}

std::size_t ReportRecordSize(std::string_view dvrKind) { return dvrKind == "3" ? kReportSize16 : kReportSize; }

std::optional<QV_SDVR_REPORT> ParseReport(std::span<const std::uint8_t> record) {
  if (record.size() != kReportSize && record.size() != kReportSize16) return std::nullopt;
  QV_SDVR_REPORT report;
  report.eventTime = ReadLeI32(record, 4);
  report.playbackTime = ReadLeI32(record, 8);
  report.alarmInputMask = ReadLeI32(record, 12);
  report.videoLossMask = ReadLeI32(record, 16);
  report.motionMask = ReadLeI32(record, 20);
  report.alarmOutputMask = ReadLeI32(record, 32);
  report.recordingMask = ReadLeI32(record, 36);
  return report;
}

std::optional<std::vector<QV_SCHANNEL_INFO>> ParseChannelTable(std::span<const std::uint8_t> payload,
                                                               int siteChannels) {
  const std::size_t count = payload.size() / kChannelInfoSize;
  // The count rounds down, so 50 bytes give 3 entries, and 3 must equal siteChannels.
  if (siteChannels < 0 || count != std::size_t(siteChannels)) return std::nullopt;
  std::vector<QV_SCHANNEL_INFO> table(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry = payload.subspan(i * kChannelInfoSize, kChannelInfoSize);
    table[i].rateCode = entry[14];
    // A format byte of 0x0B gives resolution 3 and pal 1.
    table[i].resolution = entry[15] & 0x07;
    table[i].pal = entry[15] >> 3;
  }
  return table;
}

bool AvailabilityMap::IsSet(int bit) const {
  if (bit < 0 || bit >= int(kAvailabilityMapSize * 8)) return false;
  // Bit 10 is bit 2 of byte 1.
  return (bytes[std::size_t(bit) / 8] >> (bit % 8)) & 1;
}

bool SearchQueryReply::HasDay(int day) const {
  if (day < 1 || day > 31) return false;
  // Day 1 is bit 0.
  return (dayMask >> (day - 1)) & 1;
}

std::optional<SearchQueryReply> ParseSearchQueryReply(std::span<const std::uint8_t> payload) {
  if (payload.size() < kAvailabilityMapSize || payload.size() >= kSearchReplyPayloadLimit) return std::nullopt;
  SearchQueryReply reply;
  for (std::size_t i = 0; i < kAvailabilityMapSize; ++i) reply.map.bytes[i] = payload[i];
  // Only an exact 40-byte payload carries the day mask; other lengths from 32 to 259 leave it 0.
  if (payload.size() == kDayReplyPayload) reply.dayMask = ReadLe32(payload, kAvailabilityMapSize);
  return reply;
}

}  // namespace dvrproto
