#pragma once
// The DVR's binary replies on the report and search connections, as bytes
// on the wire (the protocol library reads them; the simulator writes them).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dvr_replies.h"
#include "sim_config.h"

namespace dvrsim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::int32_t kResultLogIn = 0;     // log-in answer: send the log-in line
inline constexpr std::int32_t kResultAccepted = 1;  // log-in answer: accepted
inline constexpr std::int32_t kResultReply = 0;     // any other reply (only -1 means "skip me")
inline constexpr std::int32_t kCodeQueryReply = 0;  // search reply code of a query answer

// A reply header and its payload.
Bytes Reply(std::int32_t result, std::int32_t code, std::span<const std::uint8_t> payload);

// The camera information: 16 records of 36 bytes, byte 0 = steerable.
Bytes CameraInfoPayload(const std::array<bool, dvrproto::kMaxChannels>& ptz);

// One report record of `size` bytes (140 or 152), unread bytes zero.
Bytes ReportRecord(const QV_SDVR_REPORT& report, std::size_t size);

// One 16-byte entry per channel: rate code, resolution and PAL bit.
Bytes ChannelTablePayload(std::span<const ChannelSetup> channels);

// Hour query answer: the map and the month's day mask (40 bytes); minute
// query answer: the map alone (32 bytes).
Bytes HourQueryPayload(const dvrproto::AvailabilityMap& map, std::uint32_t dayMask);
Bytes MinuteQueryPayload(const dvrproto::AvailabilityMap& map);

}  // namespace dvrsim
