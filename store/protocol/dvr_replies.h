#pragma once
// Binary replies of a DVR on the report and search connections: the 128-byte
// reply header, the camera information, the report records, the channel table
// of a playback second and the answers to the two search queries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dvrproto {

inline constexpr int kMaxChannels = 16;  // channels of the largest DVR kind

inline constexpr std::size_t kReplyHeaderSize = 128;
// Largest reply payload accepted; a whole playback block (one second of one
// channel, key frames included) fits many times over. A larger length means
// the stream cannot be trusted.
inline constexpr std::uint32_t kMaxReplyPayload = 16u << 20;

inline constexpr std::int32_t kResultIgnore = -1;       // search reply to skip
inline constexpr std::int32_t kResultBusy = 2;          // search connection used elsewhere
inline constexpr std::int32_t kCodeChannelTable = 100;  // search reply: channel table
inline constexpr std::int32_t kCodeFirstBlock = 101;    // search reply: block of channel 0
inline constexpr std::int32_t kCodeQueryAnswer = 0;     // search reply: a query's answer (any other code)

}  // namespace dvrproto

// Leads every reply on the report and search connections and every log-in answer.
struct QV_SREPLY_HEADER {
  std::int32_t result = 0;
  std::uint32_t payloadLength = 0;  // bytes after the header, at most kMaxReplyPayload
  std::int32_t code = 0;            // search replies: what the payload is

  // Log-in answer: 1 or 2 accept; on the search connection 2 means busy.
  bool IsLoginAccepted() const { return result == 1 || result == 2; }
  bool IsIgnored() const { return result == dvrproto::kResultIgnore; }
  bool IsChannelTable() const { return code == dvrproto::kCodeChannelTable; }
  // The channel of a playback block reply (code 101 + n, n = 0..15).
  std::optional<int> BlockChannel() const;
  // What a search reply answers: a channel table or a block by its code;
  // any other reply is a query's answer (kCodeQueryAnswer).
  std::int32_t AnswerCode() const;
};

// One camera of the camera information; only the PTZ byte is meaningful.
struct QV_SCAMERA_INFO {
  std::uint8_t ptz = 0;  // non-zero: the camera can be steered
  bool CanSteer() const { return ptz != 0; }
};

// One report record: times in seconds since 1970, masks with bit i = channel i + 1.
struct QV_SDVR_REPORT {
  std::int32_t eventTime = 0;
  std::int32_t playbackTime = 0;  // recording to play for the event
  std::int32_t alarmInputMask = 0;
  std::int32_t videoLossMask = 0;
  std::int32_t motionMask = 0;
  std::int32_t alarmOutputMask = 0;
  std::int32_t recordingMask = 0;
};

// One channel of a playback second's channel table.
struct QV_SCHANNEL_INFO {
  std::uint8_t rateCode = 0;    // frame-rate code; not limited to 0-4 on the wire
  std::uint8_t resolution = 0;  // 0-7
  std::uint8_t pal = 0;         // high bits of the format byte; non-zero = PAL
  bool IsPal() const { return pal != 0; }
};

namespace dvrproto {

// Reads a reply header. Fails when fewer than 128 bytes are given or the
// payload length exceeds kMaxReplyPayload; a negative length counts as 0.
std::optional<QV_SREPLY_HEADER> ParseReplyHeader(std::span<const std::uint8_t> bytes);
// The header as a DVR sends it (unread bytes zero).
std::array<std::uint8_t, kReplyHeaderSize> EncodeReplyHeader(std::int32_t result, std::uint32_t payloadLength,
                                                             std::int32_t code);

inline constexpr std::size_t kCameraInfoRecordSize = 36;
inline constexpr std::size_t kCameraInfoSize = kMaxChannels * kCameraInfoRecordSize;  // 576 bytes used
// A camera-information reply (header plus payload) longer than this is
// reported as an error; it is still read so the stream stays in step.
inline constexpr std::uint32_t kCameraInfoErrorTotal = 10000;
using CameraInfoTable = std::array<QV_SCAMERA_INFO, kMaxChannels>;
// Cameras from the start of the payload; cameras the payload does not reach are zero.
CameraInfoTable ParseCameraInfo(std::span<const std::uint8_t> payload);

inline constexpr std::size_t kReportSize = 140;    // 4-channel DVRs
inline constexpr std::size_t kReportSize16 = 152;  // kind "3" (16 channels)
std::size_t ReportRecordSize(std::string_view dvrKind);
// Reads one whole report record; fails unless it is 140 or 152 bytes.
std::optional<QV_SDVR_REPORT> ParseReport(std::span<const std::uint8_t> record);

inline constexpr std::size_t kChannelInfoSize = 16;
// The channel table (payload / 16 entries, trailing bytes ignored); fails when
// the entry count differs from the site's channel count, which the program
// cannot match to its channels.
std::optional<std::vector<QV_SCHANNEL_INFO>> ParseChannelTable(std::span<const std::uint8_t> payload,
                                                               int siteChannels);

inline constexpr std::size_t kAvailabilityMapSize = 32;  // 256 bits
inline constexpr std::size_t kDayReplyPayload = 40;      // map plus the month's day mask
// Payloads of this length or more are not search-query answers.
inline constexpr std::uint32_t kSearchReplyPayloadLimit = 260;

// Which parts of a day (hour map) or of an hour (minute map) hold recordings:
// bit i is bit i % 8 of byte i / 8.
struct AvailabilityMap {
  std::array<std::uint8_t, kAvailabilityMapSize> bytes{};
  bool IsSet(int bit) const;  // false outside 0-255
};

struct SearchQueryReply {
  AvailabilityMap map;
  std::uint32_t dayMask = 0;  // bit i = day i + 1 has recordings; 0 unless a 40-byte answer
  bool HasDay(int day) const;  // day 1-31
};

// Reads a search-query answer's payload. Fails when it is too short to hold
// the map or at least kSearchReplyPayloadLimit long.
std::optional<SearchQueryReply> ParseSearchQueryReply(std::span<const std::uint8_t> payload);

}  // namespace dvrproto
