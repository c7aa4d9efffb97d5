// The live connection: packets become whole frames in the channel's window.
// Byte-exact packet streams come from a scripted DVR; a real camera stream
// with key frames larger than one live packet comes from the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "connection_fixture.h"
#include "dvr_frames.h"
#include "dvr_simulator.h"
#include "qv_messages.h"

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame as the DVR sends it: descriptor, video filler, audio filler.
Bytes MakeFrame(std::uint32_t videoBytes, std::uint32_t audioBytes, int channel, bool pal, std::uint8_t fill) {
  QV_SFRAME_DESC desc;
  desc.videoBytes = videoBytes;
  desc.audioBytes = audioBytes;
  desc.channel = std::uint8_t(channel);
  desc.rateCode = 1;
  desc.resolution = 3;
  desc.pal = pal;
  const auto head = dvrproto::EncodeFrameDesc(desc);
  Bytes frame(head.begin(), head.end());
  frame.resize(videoBytes + audioBytes);
  std::iota(frame.begin() + 8, frame.end(), fill);
  return frame;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t length) {
  return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + length));
}

TEST(ConnectionLiveTest, PacketsAssembleIntoFramesAndBadOnesAreDropped) {
  const Bytes split = MakeFrame(5000, 1024, 0, true, 1);  // 6024 bytes in 2000 + 2000 + 2024
  const Bytes overflowing = MakeFrame(5000, 0, 0, false, 2);
  const Bytes small = MakeFrame(108, 0, 0, false, 3);
  // Channel 4 of a 4-channel site, announcing more than its packet carries:
  // started as a frame, it would swallow the packets after it.
  const Bytes noChannel = MakeFrame(5000, 0, 4, false, 4);
  const Bytes last = MakeFrame(200, 0, 1, false, 5);
  std::atomic<bool> firstTwoSent{false}, sendRest{false};
  RawDvr dvr([&](RawDvr::Peer& peer) {
    peer.Send(LivePacket(Slice(split, 0, 2000)));
    peer.Send(LivePacket(Slice(split, 2000, 2000)));
    firstTwoSent = true;
    while (!sendRest) std::this_thread::sleep_for(1ms);
    peer.Send(LivePacket(Slice(split, 4000, 2024)));
    // 2000 + 4000 exceeds the announced 5000: the frame and the packet go.
    peer.Send(LivePacket(Slice(overflowing, 0, 2000)));
    peer.Send(LivePacket(Bytes(4000, 0xEE)));
    peer.Send(LivePacket(small));                                  // read as a new frame
    peer.Send(LivePacket(Slice(noChannel, 0, 108)));               // ignored
    peer.Send(LivePacket(Bytes{1, 2, 3}));                         // too short for a descriptor
    peer.Send(LivePacket(Bytes{}));                                // header only: skipped
    Bytes longer = small;
    longer.resize(small.size() + 40, 0);                           // longer than its frame
    peer.Send(LivePacket(longer));
    peer.Send(LivePacket(last));
    peer.WaitClosed(5s);
  });
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  site->Connect(1);
  ASSERT_TRUE(PumpUntil([&] { return firstTwoSent && bus.Live(0) != nullptr; }));
  PumpFor(30ms);
  EXPECT_EQ(bus.Live(0)->Count(), 0);  // two of three packets: nothing yet
  sendRest = true;
  ASSERT_TRUE(PumpUntil([&] { return bus.Live(1)->Count() == 1; }));

  const auto frames = bus.Live(0)->Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].videoSize, 5000u);
  EXPECT_EQ(frames[0].audioSize, 1024u);
  EXPECT_EQ(frames[0].pal, 8);
  EXPECT_EQ(frames[0].resolution, 3);
  EXPECT_EQ(frames[0].byteSum, ByteSum(split));
  EXPECT_EQ(frames[1].videoSize, 108u);
  EXPECT_EQ(frames[1].pal, 0);
  EXPECT_EQ(frames[1].byteSum, ByteSum(small));
  EXPECT_EQ(bus.Live(1)->Frames()[0].byteSum, ByteSum(last));
  for (int ch : {2, 3}) EXPECT_EQ(bus.Live(ch)->Count(), 0);
  EXPECT_EQ(site->GetStatus(), 2);  // live only: 0 + 2
}

// The frame's bytes as live packets of payload bytes each (the last may be
// shorter); the first packet carries at least the whole descriptor.
Bytes InLivePackets(const Bytes& frame, std::size_t payload) {
  Bytes stream;
  for (std::size_t at = 0; at < frame.size();) {
    const std::size_t part = std::min(at == 0 ? std::max(payload, dvrproto::kFrameDescSize) : payload, frame.size() - at);
    const Bytes packet = LivePacket(Slice(frame, at, part));
    stream.insert(stream.end(), packet.begin(), packet.end());
    at += part;
  }
  return stream;
}

TEST(ConnectionLiveTest, FramesArriveWholeFromAnyPacketSplitAndDelivery) {
  constexpr std::size_t kLargestPayload = dvrproto::kMaxLivePacket - dvrproto::kLiveHeaderSize;
  struct Split {
    const char* name;
    std::size_t packetPayload;  // how the DVR cuts frames into packets
    std::size_t piece;          // how the stream reaches the socket, bytes per send (0: at once)
  };
  const Split splits[] = {
      {"1-byte packets", 1, 0},
      {"largest packets", kLargestPayload, 0},
      {"a byte at a time", 4088, 1},
      {"odd pieces", 1000, 7},
      {"pieces a little longer than the receive buffer", kLargestPayload, 64 * 1024 + 3},
  };
  // The descriptor alone, audio, one frame larger than 64 KiB, and channels 0-3 in turn.
  const std::vector<Bytes> frames = {MakeFrame(8, 0, 0, false, 1), MakeFrame(5000, 1024, 1, true, 2),
                                     MakeFrame(70000, 2048, 2, false, 3), MakeFrame(108, 0, 3, false, 4),
                                     MakeFrame(600, 0, 0, false, 5)};
  // A full-size packet of a channel the site lacks: read past unused, wherever it is cut.
  const Bytes ignored = LivePacket(MakeFrame(65524, 0, 4, false, 6));
  for (const Split& split : splits) {
    SCOPED_TRACE(split.name);
    Bytes stream;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (i == 2) stream.insert(stream.end(), ignored.begin(), ignored.end());
      const Bytes packets = InLivePackets(frames[i], split.packetPayload);
      stream.insert(stream.end(), packets.begin(), packets.end());
    }
    RawDvr dvr([&](RawDvr::Peer& peer) {
      const std::size_t piece = split.piece ? split.piece : stream.size();
      for (std::size_t at = 0; at < stream.size(); at += piece)
        peer.Send(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
      peer.WaitClosed(5s);
    });
    BusRecorder bus;
    auto site = MakeSite(dvr.Port());
    site->Connect(1);
    // Frames arrive in stream order: once the last is in, all are.
    ASSERT_TRUE(PumpUntil([&] { return bus.Live(0) && bus.Live(0)->Count() == 2; }));
    const std::vector<std::vector<std::size_t>> framesByChannel = {{0, 4}, {1}, {2}, {3}};
    for (int ch = 0; ch < 4; ++ch) {
      const auto seen = bus.Live(ch)->Frames();
      ASSERT_EQ(seen.size(), framesByChannel[ch].size()) << "channel " << ch;
      for (std::size_t n = 0; n < seen.size(); ++n) {
        const Bytes& sent = frames[framesByChannel[ch][n]];
        EXPECT_EQ(seen[n].videoSize + seen[n].audioSize, sent.size());
        EXPECT_EQ(seen[n].byteSum, ByteSum(sent)) << "channel " << ch << " frame " << n;
      }
    }
  }
}

TEST(ConnectionLiveTest, KeyFramesLargerThan64KiBArriveWhole) {
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  config.channel = {{.stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/d1_big_keyframes.264",
                     .rateCode = 0}};
  dvrsim::DvrSimulator dvr(config);
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2 && site->m_nPending == -1; }));
  site->Connect(1);
  ASSERT_TRUE(PumpUntil([&] {
    if (!bus.Live(0)) return false;
    const auto frames = bus.Live(0)->Frames();
    return std::count_if(frames.begin(), frames.end(), [](auto& f) { return f.keyFrame; }) >= 2;
  }));
  for (const auto& frame : bus.Live(0)->Frames()) {
    EXPECT_TRUE(frame.startsWithStartCode);
    EXPECT_EQ(frame.channelInData, 0);
    if (frame.keyFrame) {
      EXPECT_GT(frame.videoSize, 65536u);
    }
  }
  site->DisConnect(0);
  EXPECT_EQ(bus.statuses, (std::vector<int>{1, 2, 4, 2, 0}));
  EXPECT_TRUE(PumpUntilLine(dvr, dvrsim::ConnectionKind::Live, "view -T\n"));
}

}  // namespace
