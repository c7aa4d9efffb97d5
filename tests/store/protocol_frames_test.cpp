// Live packet headers, frame descriptors, playback blocks and the frame
// records made from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "protocol/dvr_frames.h"
#include "protocol/frame_record.h"

using namespace dvrproto;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs each word as four little-endian bytes; for example, 0x20 becomes 20 00 00 00.
Bytes Le32s(std::initializer_list<std::uint32_t> words) {
  Bytes bytes;
  for (auto w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(w >> (8 * i)));
  return bytes;
}

// One frame: its descriptor then video and audio filled with a pattern.
Bytes Frame(std::uint32_t videoBytes, std::uint32_t audioKiB, std::uint8_t fill) {
  // The descriptor's first word holds the video count shifted left by two and the audio KiB in the
  // low two bits, so audioKiB above 3 would spill into the video count. The video count includes
  // the 8-byte descriptor: Frame(16, 0, fill) is 16 bytes, and Frame(12, 1, fill) is 12 + 1024 =
  // 1036.
  Bytes bytes = Le32s({(videoBytes << 2) | audioKiB, 0});
  bytes.resize(videoBytes + (audioKiB << 10), fill);
  return bytes;
}

}  // namespace

TEST(ProtocolFrames, LivePacketLengthIsBigEndianInBytes2And3) {
  // Bytes 2 and 3, 0x07 0xD8, read big-endian give 2008; the payload is 2008 minus the 8-byte
  // header, 2000, and 7 bytes are too few for a header.
  const Bytes bytes = {0xAA, 0xBB, 0x07, 0xD8, 0xCC, 0xDD, 0xEE, 0xFF};
  const auto header = ParseLiveHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->packetLength, 2008);
  EXPECT_EQ(header->PayloadSize(), 2000u);
  EXPECT_FALSE(ParseLiveHeader(std::span(bytes).first(7)));

  const auto encoded = EncodeLiveHeader(2008);
  EXPECT_EQ(encoded[2], 0x07);
  EXPECT_EQ(encoded[3], 0xD8);

  // Any length up to the header size means no payload rather than a negative size, and the largest
  // 16-bit length is capped at kMaxLivePacket less the header.
  for (std::uint16_t length : {0, 1, 8}) {
    const auto empty = ParseLiveHeader(EncodeLiveHeader(length));
    EXPECT_FALSE(empty->HasPayload()) << length;
    EXPECT_EQ(empty->PayloadSize(), 0u) << length;
  }
  EXPECT_EQ(ParseLiveHeader(EncodeLiveHeader(0xFFFF))->PayloadSize(), kMaxLivePacket - kLiveHeaderSize);
}

TEST(ProtocolFrames, DescriptorFields) {
  // type 1, channel 4, 5000 bytes of descriptor and video, 1 KiB audio;
  // PAL, resolution 5, rate code 2, noise in the unread low 24 bits.
  const Bytes bytes = Le32s({0x44004E21, 0xD2123456});
  const auto desc = ParseFrameDesc(bytes);
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->videoBytes, 5000u);
  EXPECT_EQ(desc->audioBytes, 1024u);
  EXPECT_EQ(desc->FrameBytes(), 6024u);
  EXPECT_EQ(desc->channel, 4);
  EXPECT_EQ(desc->frameType, 1);
  EXPECT_FALSE(desc->IsKeyFrame());
  EXPECT_EQ(desc->rateCode, 2);
  EXPECT_EQ(desc->resolution, 5);
  EXPECT_TRUE(desc->pal);

  // Re-encoding writes zeros where word 1's low 24 bits held noise, so only the parsed fields
  // survive a round trip.
  EXPECT_EQ(EncodeFrameDesc(*desc), (std::array<std::uint8_t, 8>{0x21, 0x4E, 0x00, 0x44, 0x00, 0x00, 0x00, 0xD2}));
}

TEST(ProtocolFrames, DescriptorLimits) {
  const auto widest = ParseFrameDesc(Le32s({0xFFFFFFFF, 0x7FFFFFFF}));
  ASSERT_TRUE(widest);
  EXPECT_EQ(widest->videoBytes, kMaxFrameVideoBytes);
  EXPECT_EQ(widest->audioBytes, kMaxFrameAudioBytes);
  EXPECT_EQ(widest->channel, 63);
  EXPECT_EQ(widest->frameType, 3);
  EXPECT_EQ(widest->rateCode, 15);
  EXPECT_EQ(widest->resolution, 7);
  EXPECT_FALSE(widest->pal);

  const auto big = ParseFrameDesc(Le32s({100000u << 2, 0}));  // key frame over 64 KiB
  ASSERT_TRUE(big);
  EXPECT_EQ(big->videoBytes, 100000u);
  EXPECT_TRUE(big->IsKeyFrame());

  // A frame too small to hold its own descriptor cannot be framed.
  for (std::uint32_t word0 : {0x0u, 0x10u, 0x1Fu, 0x3F00001Cu}) EXPECT_FALSE(ParseFrameDesc(Le32s({word0, 0}))) << word0;
  EXPECT_TRUE(ParseFrameDesc(Le32s({0x20, 0})));
  EXPECT_FALSE(ParseFrameDesc(Bytes(7, 0xFF)));
}

TEST(ProtocolFrames, BlockSplitsIntoWholeFramesOnly) {
  Bytes block = Frame(16, 0, 0xA1);
  const Bytes second = Frame(12, 1, 0xB2);
  const Bytes cut = Frame(100, 0, 0xC3);
  block.insert(block.end(), second.begin(), second.end());
  // The third frame announces 100 bytes but only 50 follow, so the walk must stop after the second
  // frame instead of returning a partial one.
  block.insert(block.end(), cut.begin(), cut.begin() + 50);  // announces 100, holds 50

  std::span<const std::uint8_t> rest = block;
  const auto a = NextBlockFrame(rest);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->bytes.size(), 16u);
  rest = rest.subspan(a->bytes.size());
  const auto b = NextBlockFrame(rest);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->bytes.size(), 12u + 1024u);
  EXPECT_EQ(b->bytes.back(), 0xB2);
  rest = rest.subspan(b->bytes.size());
  EXPECT_FALSE(NextBlockFrame(rest));

  EXPECT_FALSE(NextBlockFrame({}));
  EXPECT_FALSE(NextBlockFrame(Le32s({0, 0})));  // a zero-size frame would never advance
}

TEST(ProtocolFrames, FramesPerBlockByRateCode) {
  const int ntsc[] = {30, 15, 7, 3, 1};
  const int pal[] = {25, 12, 6, 3, 1};
  for (int code = 0; code < 5; ++code) {
    EXPECT_EQ(FramesPerBlock(code, false), ntsc[code]) << code;
    EXPECT_EQ(FramesPerBlock(code, true), pal[code]) << code;
  }
  // Only rate codes 0 to 4 have a frame count; every other code, including the descriptor's 4-bit
  // range up to 15, yields nothing.
  for (int code : {-1, 5, 15, 255}) EXPECT_FALSE(FramesPerBlock(code, false)) << code;
}

TEST(ProtocolFrames, LiveRecordFromDescriptor) {
  const auto pal = MakeLiveGop(*ParseFrameDesc(Le32s({0x44004E21, 0xD2123456})));
  // The four-byte compare includes the terminating zero after "QVX". Live records carry no data
  // buffer, and PAL is stored as 8 rather than 1.
  EXPECT_EQ(std::memcmp(pal->magic, "QVX", 4), 0);
  EXPECT_EQ(pal->videoSize, 5000u);
  EXPECT_EQ(pal->audioSize, 1024u);
  EXPECT_EQ(pal->frameType, 1);
  EXPECT_EQ(pal->rateCode, 2);
  EXPECT_EQ(pal->resolution, 5);
  EXPECT_EQ(pal->pal, 8);
  EXPECT_FALSE(pal->data);

  // Type 0 in word 0 is the key frame; word 1's top byte 0x52 has the PAL bit clear.
  const auto ntsc = MakeLiveGop(*ParseFrameDesc(Le32s({0x00004E21, 0x52000000})));
  EXPECT_EQ(ntsc->pal, 0);
  EXPECT_TRUE(ntsc->IsKeyFrame());
}

TEST(ProtocolFrames, PlaybackRecordCopiesAFrameOver64KiB) {
  const Bytes block = Frame(100000, 2, 0x5A);
  const auto frame = NextBlockFrame(block);
  ASSERT_TRUE(frame);
  // The last three arguments become rateCode, pal and resolution. The copy holds the whole frame,
  // descriptor included, 100000 + 2048 bytes, followed by one zero byte, and magic starts with
  // zero for playback records.
  const auto gop = MakePlaybackGop(*frame, 3, 1, 6);
  EXPECT_EQ(gop->videoSize, 100000u);
  EXPECT_EQ(gop->audioSize, 2048u);
  EXPECT_EQ(gop->rateCode, 3);
  EXPECT_EQ(gop->pal, 1);
  EXPECT_EQ(gop->resolution, 6);
  EXPECT_EQ(gop->magic[0], 0);
  ASSERT_TRUE(gop->data);
  EXPECT_EQ(std::memcmp(gop->data.get(), block.data(), block.size()), 0);
  EXPECT_EQ(gop->data[block.size()], 0);
}

TEST(ProtocolFrames, PlaybackRecordNeedsExactlyTheAnnouncedBytes) {
  const Bytes block = Frame(1000, 1, 0x5A);
  const QV_SFRAME_DESC desc = *ParseFrameDesc(block);
  const std::span<const std::uint8_t> all(block);
  // The span must be exactly FrameBytes long: one byte short, only the descriptor, or one byte
  // extra are all refused.
  EXPECT_FALSE(MakePlaybackGop({desc, all.first(block.size() - 1)}, 0, 0, 2));  // short: no uninitialised tail
  EXPECT_FALSE(MakePlaybackGop({desc, all.first(kFrameDescSize)}, 0, 0, 2));
  Bytes longer = block;
  longer.push_back(0x77);
  EXPECT_FALSE(MakePlaybackGop({desc, longer}, 0, 0, 2));
  EXPECT_TRUE(MakePlaybackGop({desc, all}, 0, 0, 2));
}
