// Replies on the report and search connections, read from byte fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "protocol/dvr_replies.h"

using namespace dvrproto;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes little-endian in place, so at + 4 must not exceed the vector's size.
void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// A 128-byte header whose unread bytes are noise, so a parser that reads them shows.
Bytes Header(std::uint32_t result, std::uint32_t length, std::uint32_t code) {
  // Result sits at offset 0, payload length at 8 and code at 12; bytes 4 to 7 and everything from
  // 16 on stay 0xEE.
  Bytes bytes(kReplyHeaderSize, 0xEE);
  PutLe32(bytes, 0, result);
  PutLe32(bytes, 8, length);
  PutLe32(bytes, 12, code);
  return bytes;
}

}  // namespace

TEST(ProtocolReplies, ReplyHeaderReadsLittleEndianFields) {
  const Bytes bytes = {0x01, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0x40, 0x02, 0x00, 0x00,
                       0x64, 0x00, 0x00, 0x00};
  Bytes full = bytes;
  full.resize(kReplyHeaderSize, 0xEE);
  const auto header = ParseReplyHeader(full);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->result, 1);
  // 0x0240 = 576 and 0x64 = 100; code 100 is what IsChannelTable recognises.
  EXPECT_EQ(header->payloadLength, 576u);
  EXPECT_EQ(header->code, 100);
  EXPECT_TRUE(header->IsChannelTable());

  EXPECT_FALSE(ParseReplyHeader(std::span(full).first(kReplyHeaderSize - 1)));
  const auto encoded = EncodeReplyHeader(1, 576, 100);
  // Bytes 4 to 7 are left out of the compare, because the fixture holds noise there and the
  // encoder's content at that offset is not checked.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4, encoded.begin()));
  EXPECT_TRUE(std::equal(bytes.begin() + 8, bytes.end(), encoded.begin() + 8));
}

TEST(ProtocolReplies, ReplyPayloadLengthIsBoundedAndNeverNegative) {
  struct Case {
    std::uint32_t wire;
    std::optional<std::uint32_t> length;
  };
  const Case cases[] = {
      {0, 0u},
      {kMaxReplyPayload, kMaxReplyPayload},
      {kMaxReplyPayload + 1, std::nullopt},
      {0x7FFFFFFF, std::nullopt},
      {std::uint32_t(-5), 0u},        // negative counts as empty
      {0x80000000, 0u},
  };
  for (const auto& c : cases) {
    const auto header = ParseReplyHeader(Header(1, c.wire, 0));
    ASSERT_EQ(header.has_value(), c.length.has_value()) << c.wire;
    if (header) {
      EXPECT_EQ(header->payloadLength, *c.length) << c.wire;
    }
  }
}

TEST(ProtocolReplies, ResultAndCodeMeaning) {
  struct Case {
    std::int32_t result, code;
    bool accepted, ignored;
    std::optional<int> block;
  };
  // Result 1 or 2 means login accepted and -1 means ignored. Codes 101 to 116 name block channels
  // 0 to 15, so 117, 100 and the 32-bit extremes name none.
  const Case cases[] = {
      {1, 0, true, false, std::nullopt},     {2, 0, true, false, std::nullopt},
      {0, 0, false, false, std::nullopt},    {3, 0, false, false, std::nullopt},
      {-1, 101, false, true, 0},             {1, 116, true, false, 15},
      {1, 117, true, false, std::nullopt},   {1, 100, true, false, std::nullopt},
      {1, INT32_MIN, true, false, std::nullopt}, {1, INT32_MAX, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto header = ParseReplyHeader(Header(std::uint32_t(c.result), 0, std::uint32_t(c.code)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->IsLoginAccepted(), c.accepted) << c.result;
    EXPECT_EQ(header->IsIgnored(), c.ignored) << c.result;
    EXPECT_EQ(header->BlockChannel(), c.block) << c.code;
  }
}

TEST(ProtocolReplies, CameraInfoTakesByteZeroOfEachRecord) {
  Bytes full(kCameraInfoSize + 40, 0);
  for (std::size_t i = 0; i < kMaxChannels; ++i) full[i * kCameraInfoRecordSize] = std::uint8_t(i % 2);
  // Only byte 0 of each record is the PTZ flag: the 7 in record 0's second byte and the 1 just
  // past the last record must not change any answer.
  full[1] = 7;                   // other bytes of a record are not the PTZ flag
  full[kCameraInfoSize] = 1;     // beyond the 16 records
  const auto cameras = ParseCameraInfo(full);
  for (int i = 0; i < kMaxChannels; ++i) EXPECT_EQ(cameras[i].CanSteer(), i % 2 == 1) << i;

  // A 100-byte payload reaches records 0 to 2 (record 2 only partly); the rest stay zero.
  const auto partial = ParseCameraInfo(Bytes(100, 0xFF));
  for (int i = 0; i < kMaxChannels; ++i) EXPECT_EQ(partial[i].ptz, i <= 2 ? 0xFF : 0) << i;
  EXPECT_FALSE(ParseCameraInfo({})[0].CanSteer());
}

TEST(ProtocolReplies, ReportRecordAt140And152Bytes) {
  // Only DVR kind "3" uses the 152-byte record; any other text, including an error string, falls
  // back to 140.
  EXPECT_EQ(ReportRecordSize("3"), 152u);
  EXPECT_EQ(ReportRecordSize("2"), 140u);
  EXPECT_EQ(ReportRecordSize("Error[QV_cUserInfo::GetDvrKind]"), 140u);

  for (std::size_t size : {kReportSize, kReportSize16}) {
    Bytes record(size, 0xEE);
    PutLe32(record, 4, 1700000000);
    PutLe32(record, 8, 1699999990);
    PutLe32(record, 12, 0x0001);
    PutLe32(record, 16, 0x0002);
    PutLe32(record, 20, 0x8004);
    PutLe32(record, 32, 0x0008);
    // 0xFFFFFFFF is read as a signed mask, so it comes back as -1 in either record size.
    PutLe32(record, 36, 0xFFFFFFFF);
    const auto report = ParseReport(record);
    ASSERT_TRUE(report) << size;
    EXPECT_EQ(report->eventTime, 1700000000);
    EXPECT_EQ(report->playbackTime, 1699999990);
    EXPECT_EQ(report->alarmInputMask, 0x0001);
    EXPECT_EQ(report->videoLossMask, 0x0002);
    EXPECT_EQ(report->motionMask, 0x8004);
    EXPECT_EQ(report->alarmOutputMask, 0x0008);
    EXPECT_EQ(report->recordingMask, -1);
  }
  // A report is parsed only from exactly 140 or 152 bytes; one byte more or less is refused.
  for (std::size_t size : {0, 40, 139, 141, 151, 153}) EXPECT_FALSE(ParseReport(Bytes(size, 0))) << size;
}

TEST(ProtocolReplies, ChannelTableUsedOnlyWhenItMatchesTheSite) {
  Bytes table(4 * kChannelInfoSize + 5, 0xEE);  // trailing bytes are not an entry
  const std::uint8_t rate[] = {0, 1, 4, 9};
  // Byte 14 holds the rate; in byte 15 the low three bits are the resolution and bit 3 is PAL:
  // 0x0B gives 3 and PAL, 0x02 gives 2, 0xF8 gives 0 and PAL, 0x07 gives 7.
  const std::uint8_t format[] = {0x0B, 0x02, 0xF8, 0x07};
  for (std::size_t i = 0; i < 4; ++i) {
    table[i * kChannelInfoSize + 14] = rate[i];
    table[i * kChannelInfoSize + 15] = format[i];
  }
  const auto entries = ParseChannelTable(table, 4);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  const struct {
    int rate, resolution;
    bool pal;
  } expected[] = {{0, 3, true}, {1, 2, false}, {4, 0, true}, {9, 7, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*entries)[i].rateCode, expected[i].rate) << i;
    EXPECT_EQ((*entries)[i].resolution, expected[i].resolution) << i;
    EXPECT_EQ((*entries)[i].IsPal(), expected[i].pal) << i;
  }

  // The entry count must match the site's channels, and the bytes must cover them all; the 5
  // trailing bytes above are ignored, not read as a fifth entry.
  EXPECT_FALSE(ParseChannelTable(Bytes(16 * kChannelInfoSize, 0), 4));  // 16 entries for a 4-channel site
  EXPECT_FALSE(ParseChannelTable(Bytes(4 * kChannelInfoSize - 1, 0), 4));
  EXPECT_FALSE(ParseChannelTable({}, 4));
  EXPECT_TRUE(ParseChannelTable(Bytes(16 * kChannelInfoSize, 0), 16));
}

TEST(ProtocolReplies, AvailabilityMapBitsLeastSignificantFirst) {
  Bytes payload(kAvailabilityMapSize, 0);
  payload[0] = 0x01;   // bit 0
  payload[1] = 0x02;   // bit 9
  // Bit n sits in byte n / 8 at position n % 8, so 0x02 in byte 1 is bit 9 and 0x80 in byte 31 is
  // bit 255. Positions outside 0 to 255, here -1 and 256, read as unset.
  payload[31] = 0x80;  // bit 255
  const auto reply = ParseSearchQueryReply(payload);
  ASSERT_TRUE(reply);
  for (int bit = -1; bit <= 256; ++bit)
    EXPECT_EQ(reply->map.IsSet(bit), bit == 0 || bit == 9 || bit == 255) << bit;
  EXPECT_EQ(reply->dayMask, 0u);
}

TEST(ProtocolReplies, DayMaskOnlyInA40BytePayload) {
  Bytes day(kDayReplyPayload, 0);
  // Day d maps to bit d - 1: 0x40000001 sets bits 0 and 30, so only days 1 and 31 are present, and
  // days 0 and 32 never are.
  PutLe32(day, 32, 0x40000001);  // days 1 and 31
  const auto reply = ParseSearchQueryReply(day);
  ASSERT_TRUE(reply);
  for (int d = 0; d <= 32; ++d) EXPECT_EQ(reply->HasDay(d), d == 1 || d == 31) << d;

  // The day mask is read only from a payload of exactly kDayReplyPayload bytes; a 44-byte payload
  // still yields the map but leaves the mask zero.
  Bytes longer(44, 0xFF);
  EXPECT_EQ(ParseSearchQueryReply(longer)->dayMask, 0u);
  EXPECT_TRUE(ParseSearchQueryReply(longer)->map.IsSet(200));

  // Payloads shorter than the map, or at kSearchReplyPayloadLimit and beyond, are refused; one
  // byte under the limit is accepted.
  for (std::size_t size : {std::size_t(0), kAvailabilityMapSize - 1, std::size_t(kSearchReplyPayloadLimit)})
    EXPECT_FALSE(ParseSearchQueryReply(Bytes(size, 0))) << size;
  EXPECT_TRUE(ParseSearchQueryReply(Bytes(kSearchReplyPayloadLimit - 1, 0)));
}
