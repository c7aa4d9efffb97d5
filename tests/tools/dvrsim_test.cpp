// The DVR simulator seen from a plain blocking client socket: log-in scripts,
// report connection, live frames, search and playback, faults and shutdown
// (its streams and sound coder: dvrsim_media_test).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "access_units.h"
#include "dvr_commands.h"
#include "dvr_frames.h"
#include "dvr_replies.h"
#include "dvr_simulator.h"
#include "dvrsim_test_support.h"

using namespace dvrsim;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

// Only the credentials are set; every test logs in as admin with s3cret.
SimConfig BaseConfig() {
  SimConfig config;
  config.userId = "admin";
  config.password = "s3cret";
  return config;
}

// Live frames as the client assembles them: a packet starts a frame, later
// packets continue it until the descriptor's size is in.
struct LiveFrame {
  // Parsed once, from the first packet's payload, where the frame starts with its descriptor.
  QV_SFRAME_DESC desc;
  Bytes bytes;
  // Counts the packets, so a test can tell that a large frame crossed several of them.
  int packets = 0;
};

// Reads live packets until the descriptor's frame size is reached; with 4096-byte packets, a frame
// over 64 KiB takes more than 16. A descriptor with no video bytes, as after a failed parse, ends
// the frame after its first packet. A bad header, a packet longer than maxPacket or one without
// payload records a failure and returns what was read so far, instead of blocking.
LiveFrame ReadLiveFrame(Client& client, std::size_t maxPacket) {
  LiveFrame frame;
  do {
    const auto header = dvrproto::ParseLiveHeader(client.Read(dvrproto::kLiveHeaderSize));
    if (!header || header->packetLength > maxPacket || !header->HasPayload()) {
      ADD_FAILURE() << "bad live packet";
      return frame;
    }
    const Bytes payload = client.Read(header->PayloadSize());
    frame.bytes.insert(frame.bytes.end(), payload.begin(), payload.end());
    ++frame.packets;
    if (frame.packets == 1) frame.desc = dvrproto::ParseFrameDesc(frame.bytes).value_or(QV_SFRAME_DESC{});
  } while (frame.desc.videoBytes != 0 && frame.bytes.size() < frame.desc.FrameBytes());
  // Checking for equality, not just for reaching the size, shows that no packet carried bytes of
  // the next frame.
  EXPECT_EQ(frame.bytes.size(), frame.desc.FrameBytes()) << "a packet overran its frame";
  return frame;
}

// The frame's video is the access unit, padded with zeros to 4 bytes.
void ExpectFrameHoldsUnit(std::span<const std::uint8_t> frameBytes, const QV_SFRAME_DESC& desc,
                          const AccessUnit& unit) {
  // The unit is padded up to a multiple of 4, and 8 is added: a 1001-byte unit gives 8 + 1004 =
  // 1012 video bytes. Only the unit's own bytes, starting 8 bytes into the frame, are compared,
  // not the padding.
  EXPECT_EQ(desc.videoBytes, 8 + ((unit.bytes.size() + 3) & ~std::size_t(3)));
  EXPECT_EQ(desc.IsKeyFrame(), unit.key);
  // Asserted first so that the comparison below never reads past the frame.
  ASSERT_GE(frameBytes.size(), 8 + unit.bytes.size());
  EXPECT_TRUE(std::equal(unit.bytes.begin(), unit.bytes.end(), frameBytes.begin() + 8));
}

}  // namespace

TEST(DvrSim, LogInFollowsTheScript) {
  struct Case {
    const char* name;
    LoginScript script;
    const char* password;
    std::vector<std::int32_t> results;  // greeting, then one answer per log-in line
  };
  // The script's first number is how many log-in lines it takes to accept. With 1 the first line
  // is accepted, with 2 one line is refused first, and with 0 the greeting itself says 1. A result
  // of 0 means the greeting or a refusal, 1 means acceptance and 2 means search is busy. The
  // refusing cases are tried four times.
  const Case cases[] = {
      {"accept at the first log-in line", {1, false, false}, "s3cret", {0, 1}},
      {"refused once, then accepted", {2, false, false}, "s3cret", {0, 0, 1}},
      {"accepted without log-in", {0, false, false}, "s3cret", {1}},
      {"wrong password", {1, false, false}, "guess", {0, 0, 0, 0, 0}},
      {"always refuse", {1, true, false}, "s3cret", {0, 0, 0, 0, 0}},
      {"search busy", {1, false, true}, "s3cret", {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimConfig config = BaseConfig();
    config.login = c.script;
    DvrSimulator dvr(config);
    dvr.Start();
    Client client(dvr.Port());
    std::vector<std::int32_t> results;
    // The first result is the greeting, read without sending anything. Every later result answers
    // a log-in line sent just before it.
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      if (i > 0) client.Send(*dvrproto::LoginCommand("admin", c.password));
      results.push_back(client.ReadHeader().result);
    }
    EXPECT_EQ(results, c.results);
    client.Send(dvrproto::KeepAliveCommand());
    // Waiting until the keep-alive is recorded lets the count below see every line.
    ASSERT_TRUE(dvr.WaitForLine(ConnectionKind::Any, dvrproto::KeepAliveCommand()));
    // The greeting is not a line, so the count is the log-in lines plus the keep-alive, which
    // equals the number of results: 1 without log-in, 5 with four refused lines.
    EXPECT_EQ(dvr.ReceivedLines().size(), c.results.size());  // the log-in lines and the keep-alive
  }
}

TEST(DvrSim, ReportConnectionSendsCameraInformationAndRecords) {
  for (int channels : {4, 16}) {
    SCOPED_TRACE(channels);
    SimConfig config = BaseConfig();
    config.channels = channels;
    config.channel.resize(2);
    config.channel[1].ptz = true;
    DvrSimulator dvr(config);
    dvr.Start();
    dvr.SetPtz(3, true);
    Client client(dvr.Port());
    client.Send(dvrproto::KeepAliveCommand());  // a keep-alive is welcome even before the log-in
    ASSERT_TRUE(client.LogIn("admin", "s3cret"));

    client.Send(dvrproto::CameraInfoCommand());
    const auto info = client.ReadReply();
    ASSERT_EQ(info.payload.size(), dvrproto::kCameraInfoSize);
    const auto cameras = dvrproto::ParseCameraInfo(info.payload);
    // Only camera 1, set in the configuration, and camera 3, set after start, may steer, across
    // all kMaxChannels entries, with 4 channels as with 16.
    for (int i = 0; i < dvrproto::kMaxChannels; ++i) EXPECT_EQ(cameras[i].CanSteer(), i == 1 || i == 3) << i;

    client.Send(dvrproto::ReportStartCommand());
    // Waiting for the recorded report start orders it before SendReport, whose record the client
    // reads next.
    ASSERT_TRUE(dvr.WaitForLine(ConnectionKind::Report, dvrproto::ReportStartCommand()));
    QV_SDVR_REPORT sent;
    sent.eventTime = 1700000000;
    sent.playbackTime = 1699999990;
    sent.alarmInputMask = 1;
    sent.videoLossMask = 2;
    sent.motionMask = 4;
    sent.alarmOutputMask = 8;
    sent.recordingMask = 15;
    dvr.SendReport(sent);
    // The record size depends on the channel count: 16 channels use kReportSize16.
    const Bytes record = client.Read(channels == 16 ? dvrproto::kReportSize16 : dvrproto::kReportSize);
    const auto report = dvrproto::ParseReport(record);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->eventTime, sent.eventTime);
    EXPECT_EQ(report->playbackTime, sent.playbackTime);
    EXPECT_EQ(report->alarmInputMask, 1);
    EXPECT_EQ(report->videoLossMask, 2);
    EXPECT_EQ(report->motionMask, 4);
    EXPECT_EQ(report->alarmOutputMask, 8);
    EXPECT_EQ(report->recordingMask, 15);

    const std::vector<std::string> expected = {dvrproto::KeepAliveCommand(), *dvrproto::LoginCommand("admin", "s3cret"),
                                               dvrproto::CameraInfoCommand(), dvrproto::ReportStartCommand()};
    // Lines sent before the report start, the keep-alive included, count under the report kind
    // too, and none count under live.
    EXPECT_EQ(dvr.ReceivedLines(ConnectionKind::Report), expected);
    EXPECT_TRUE(dvr.ReceivedLines(ConnectionKind::Live).empty());
  }
}

// Reports follow every 20 ms once started. The first one is read to show the stream runs before
// the mask changes.
TEST(DvrSim, ScheduledReportsCarryTheLatestMasks) {
  SimConfig config = BaseConfig();
  config.reportPeriod = 20ms;
  DvrSimulator dvr(config);
  dvr.Start();
  Client client(dvr.Port());
  ASSERT_TRUE(client.LogIn("admin", "s3cret"));
  client.Send(dvrproto::ReportStartCommand());
  ASSERT_TRUE(dvrproto::ParseReport(client.Read(dvrproto::kReportSize)));
  QV_SDVR_REPORT masks;
  masks.motionMask = 5;
  dvr.SendReport(masks);
  // The pushed record and the scheduled ones after it all show the new mask.
  int seen = 0;
  // Up to 20 records are read, because records sent before the change carry the old mask. Two with
  // the new mask are needed: the pushed one and a scheduled one.
  for (int i = 0; i < 20 && seen < 2; ++i) {
    const auto report = dvrproto::ParseReport(client.Read(dvrproto::kReportSize));
    ASSERT_TRUE(report);
    if (report->motionMask == 5) ++seen;
  }
  EXPECT_EQ(seen, 2);
}

TEST(DvrSim, LiveFramesAreTheFixturePicturesInPackets) {
  SimConfig config = BaseConfig();
  config.livePacketSize = 4096;
  config.channel = {{.stream = Fixture("d1_big_keyframes.264"), .rateCode = 0, .resolution = 0, .pal = false},
                    {.stream = Fixture("cif_pal.264"), .rateCode = 0, .resolution = 2, .pal = true},
                    {.stream = Fixture("cif_ntsc.264")}};
  DvrSimulator dvr(config);
  dvr.Start();
  const auto big = LoadAccessUnits(Fixture("d1_big_keyframes.264"));
  const auto pal = LoadAccessUnits(Fixture("cif_pal.264"));
  // Channel 0's first picture is over 64 KiB, so at 4096 bytes per packet its frame needs more
  // than 16 packets, as checked below.
  ASSERT_GT((*big)[0].bytes.size(), 64u * 1024);

  Client client(dvr.Port());
  ASSERT_TRUE(client.LogIn("admin", "s3cret"));
  client.Send(dvrproto::LiveStartCommand(3));  // channels 0 and 1, not 2
  std::map<int, std::vector<LiveFrame>> byChannel;
  // Indexing the map inserts empty lists for channels 0 and 1, so this condition works before any
  // frame arrives. Reading goes on until each channel has four frames.
  while (byChannel[0].size() < 4 || byChannel[1].size() < 4) {
    LiveFrame frame = ReadLiveFrame(client, config.livePacketSize);
    // Asserted before the map is indexed with the channel, so a frame from channel 2 stops the
    // test.
    ASSERT_LT(frame.desc.channel, 2);
    byChannel[frame.desc.channel].push_back(std::move(frame));
    client.Send(dvrproto::KeepAliveCommand());  // accepted in the middle of the stream
  }
  for (int channel : {0, 1}) {
    const auto& units = channel == 0 ? *big : *pal;
    // Each channel's first four frames must be its first four pictures in order, with the
    // channel's own video type and resolution, and with sound only in whole KiB.
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE("channel " + std::to_string(channel) + " frame " + std::to_string(i));
      const LiveFrame& frame = byChannel[channel][i];
      ExpectFrameHoldsUnit(frame.bytes, frame.desc, units[i]);
      EXPECT_EQ(frame.desc.pal, channel == 1);
      EXPECT_EQ(frame.desc.resolution, channel == 0 ? 0 : 2);
      EXPECT_EQ(frame.desc.rateCode, 0);
      EXPECT_EQ(frame.desc.audioBytes % 1024, 0u);
    }
    EXPECT_EQ(byChannel[channel][0].desc.audioBytes, 1024u) << "the first frame brings sound";
  }
  // The big key frame came whole, across packets of at most 4096 bytes.
  EXPECT_GT(byChannel[0][0].packets, 16);

  client.Send(dvrproto::LiveStopCommand());
  ASSERT_TRUE(dvr.WaitForLine(ConnectionKind::Live, dvrproto::LiveStopCommand()));
  // The live connection's lines start with its log-in, then the start command.
  EXPECT_EQ(dvr.ReceivedLines(ConnectionKind::Live).front(), *dvrproto::LoginCommand("admin", "s3cret"));
  EXPECT_EQ(dvr.ReceivedLines(ConnectionKind::Live)[1], dvrproto::LiveStartCommand(3));
}

TEST(DvrSim, SearchAnswersQueriesAndPlaysBack) {
  SimConfig config = BaseConfig();
  config.channel = {{.stream = Fixture("cif_ntsc.264"), .rateCode = 1, .resolution = 2, .playbackSeconds = 1}};
  DvrSimulator dvr(config);
  dvr.Start();
  dvrproto::AvailabilityMap hours, minutes;
  hours.bytes[1] = 0x80;  // bit 15
  minutes.bytes[31] = 0x01;  // bit 248
  // Bit 5 of the day mask is the one that answers for day 6 below.
  dvr.SetSearchAnswers(hours, 1u << 5, minutes);
  const auto units = LoadAccessUnits(Fixture("cif_ntsc.264"));

  Client client(dvr.Port());
  ASSERT_TRUE(client.LogIn("admin", "s3cret"));
  client.Send(dvrproto::SearchHoursCommand(2024, 5, 6));
  auto reply = client.ReadReply();
  ASSERT_EQ(reply.payload.size(), dvrproto::kDayReplyPayload);
  // The hour reply carries the map set above (bit 15, not bit 14) and the day mask. The minute
  // reply carries only its map.
  auto answer = dvrproto::ParseSearchQueryReply(reply.payload);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->map.IsSet(15));
  EXPECT_FALSE(answer->map.IsSet(14));
  EXPECT_TRUE(answer->HasDay(6));
  client.Send(dvrproto::SearchMinutesCommand(2024, 5, 6, 15));
  reply = client.ReadReply();
  ASSERT_EQ(reply.payload.size(), dvrproto::kAvailabilityMapSize);
  EXPECT_TRUE(dvrproto::ParseSearchQueryReply(reply.payload)->map.IsSet(248));

  client.Send(*dvrproto::PlaybackStartCommand(1, 1700000000));
  reply = client.ReadReply();
  ASSERT_TRUE(reply.header.IsChannelTable());
  // The table is parsed for 4 channels. Entry 0 echoes the configured rate code 1, resolution 2
  // and NTSC.
  const auto table = dvrproto::ParseChannelTable(reply.payload, 4);
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[0].rateCode, 1);
  EXPECT_EQ((*table)[0].resolution, 2);
  EXPECT_FALSE((*table)[0].IsPal());

  client.Send(dvrproto::PlaybackBlockCommand(0));
  reply = client.ReadReply();
  ASSERT_EQ(reply.header.BlockChannel(), 0);
  std::span<const std::uint8_t> rest(reply.payload);
  std::size_t frames = 0;
  // NextBlockFrame takes frames off the front of the payload. They must be the stream's pictures
  // from the first one on, and leave nothing over.
  while (const auto frame = dvrproto::NextBlockFrame(rest)) {
    SCOPED_TRACE(frames);
    ExpectFrameHoldsUnit(frame->bytes, frame->desc, (*units)[frames]);
    rest = rest.subspan(frame->bytes.size());
    ++frames;
  }
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(frames, 15u);  // one second at rate code 1, NTSC

  client.Send(dvrproto::PlaybackBlockCommand(1));  // a channel not asked for
  reply = client.ReadReply();
  EXPECT_EQ(reply.header.BlockChannel(), 1);
  // A block for such a channel still names it, with an empty payload.
  EXPECT_EQ(reply.header.payloadLength, 0u);

  // Next answers with the channel table again. With playbackSeconds at 1, channel 0's recording is
  // used up, so its block comes back empty.
  client.Send(dvrproto::PlaybackNextCommand());
  EXPECT_TRUE(client.ReadReply().header.IsChannelTable());
  client.Send(dvrproto::PlaybackBlockCommand(0));  // the recording lasted one second
  reply = client.ReadReply();
  EXPECT_EQ(reply.header.BlockChannel(), 0);
  EXPECT_EQ(reply.header.payloadLength, 0u);
  const std::vector<std::string> expected = {*dvrproto::LoginCommand("admin", "s3cret"),
                                             dvrproto::SearchHoursCommand(2024, 5, 6),
                                             dvrproto::SearchMinutesCommand(2024, 5, 6, 15),
                                             *dvrproto::PlaybackStartCommand(1, 1700000000),
                                             dvrproto::PlaybackBlockCommand(0),
                                             dvrproto::PlaybackBlockCommand(1),
                                             dvrproto::PlaybackNextCommand(),
                                             dvrproto::PlaybackBlockCommand(0)};
  // The search connection records every command in sending order, including the block requests for
  // channels 1 and 0.
  EXPECT_EQ(dvr.ReceivedLines(ConnectionKind::Search), expected);
}

// Thirty 1 MiB pictures do not fit in one reply: a block takes what fits
// and the next block goes on with the picture after it.
TEST(DvrSim, PlaybackBlockStaysWithinTheReplyLimit) {
  QTemporaryDir dir;
  const std::filesystem::path stream = dir.filePath("big.264").toStdString();
  std::vector<Bytes> pictures;
  // Twenty synthetic pictures of 1 MiB each make up the stream.
  for (int i = 0; i < 20; ++i) pictures.push_back(SyntheticPicture(1 << 20, std::uint8_t(i + 1)));
  WriteFile(stream, pictures);
  SimConfig config = BaseConfig();
  config.channel = {{.stream = stream, .rateCode = 0}};
  DvrSimulator dvr(config);
  dvr.Start();
  const auto units = LoadAccessUnits(stream);

  Client client(dvr.Port());
  ASSERT_TRUE(client.LogIn("admin", "s3cret"));
  client.Send(*dvrproto::PlaybackStartCommand(1, 1700000000));
  ASSERT_TRUE(client.ReadReply().header.IsChannelTable());
  std::size_t next = 0;
  // Two blocks are requested in a row. The second must start with the picture after the first
  // block's last one, so next carries over, and the modulo wraps it back to the first picture once
  // all 20 are used.
  for (int block = 0; block < 2; ++block) {
    SCOPED_TRACE(block);
    client.Send(dvrproto::PlaybackBlockCommand(0));
    const auto reply = client.ReadReply();
    ASSERT_EQ(reply.header.BlockChannel(), 0);
    ASSERT_EQ(reply.payload.size(), reply.header.payloadLength);
    EXPECT_LE(reply.payload.size(), dvrproto::kMaxReplyPayload);
    // Full: another picture with its sound would not have fitted.
    EXPECT_GT(reply.payload.size() + (1 << 20) + 8 + 1024, dvrproto::kMaxReplyPayload);
    std::span<const std::uint8_t> rest(reply.payload);
    std::size_t frames = 0;
    while (const auto frame = dvrproto::NextBlockFrame(rest)) {
      ExpectFrameHoldsUnit(frame->bytes, frame->desc, (*units)[next++ % units->size()]);
      rest = rest.subspan(frame->bytes.size());
      ++frames;
    }
    EXPECT_TRUE(rest.empty());
    EXPECT_GT(frames, 10u);
    EXPECT_LT(frames, 30u);
  }
}

// Each fault is set on the search connection. The first query's reply stays intact, and the reply
// to the second query is hit.
TEST(DvrSim, FaultsHitTheChosenConnection) {
  // Items on a search connection: each hour query is answered with one reply.
  const std::size_t replySize = dvrproto::kReplyHeaderSize + dvrproto::kDayReplyPayload;
  const std::string query = dvrproto::SearchHoursCommand(2024, 5, 6);
  for (FaultMode mode : {FaultMode::CloseMidFrame, FaultMode::Stall, FaultMode::OversizeLength, FaultMode::Garbage}) {
    SCOPED_TRACE(int(mode));
    DvrSimulator dvr(BaseConfig());
    dvr.Start();
    dvr.SetFault({mode, ConnectionKind::Search, 1});
    Client client(dvr.Port());
    ASSERT_TRUE(client.LogIn("admin", "s3cret"));
    client.Send(query);
    EXPECT_EQ(client.ReadReply().payload.size(), dvrproto::kDayReplyPayload);  // before the fault: as usual
    client.Send(query);
    switch (mode) {
      case FaultMode::CloseMidFrame:
        // The reply is cut after half of its header and payload, and the short read shows that the
        // connection closed.
        EXPECT_EQ(client.Read(replySize).size(), replySize / 2);
        break;
      case FaultMode::Stall:
        // No byte comes for 300 ms, yet the connection still takes the keep-alive.
        EXPECT_TRUE(client.Silent(300ms));
        client.Send(dvrproto::KeepAliveCommand());
        EXPECT_TRUE(dvr.WaitForLine(ConnectionKind::Search, dvrproto::KeepAliveCommand()));
        break;
      case FaultMode::OversizeLength:
        // The header announces a length that the parser refuses.
        EXPECT_FALSE(dvrproto::ParseReplyHeader(client.Read(dvrproto::kReplyHeaderSize)));
        client.Send(query);  // the fault hits once
        EXPECT_EQ(client.ReadReply().payload.size(), dvrproto::kDayReplyPayload);
        break;
      default:
        // 512 bytes arrive where the reply was due; after them, the next query is answered
        // normally.
        EXPECT_EQ(client.Read(512).size(), 512u);
        client.Send(query);
        EXPECT_EQ(client.ReadReply().payload.size(), dvrproto::kDayReplyPayload);
        break;
    }
  }
}

TEST(DvrSim, LiveFaultsBreakAFrame) {
  SimConfig config = BaseConfig();
  // With sound off, frames hold only video, and 1024-byte packets split each frame.
  config.channel = {{.stream = Fixture("cif_ntsc.264"), .audio = false}};
  config.livePacketSize = 1024;
  const auto units = LoadAccessUnits(Fixture("cif_ntsc.264"));
  for (FaultMode mode : {FaultMode::OversizeLength, FaultMode::CloseMidFrame}) {
    SCOPED_TRACE(int(mode));
    DvrSimulator dvr(config);
    dvr.Start();
    dvr.SetFault({mode, ConnectionKind::Live, 1});
    Client client(dvr.Port());
    ASSERT_TRUE(client.LogIn("admin", "s3cret"));
    client.Send(dvrproto::LiveStartCommand(1));
    const LiveFrame first = ReadLiveFrame(client, config.livePacketSize);
    // The first frame arrives whole even with the fault set.
    ExpectFrameHoldsUnit(first.bytes, first.desc, (*units)[0]);
    if (mode == FaultMode::OversizeLength) {
      // One full-size packet whose frame is only its descriptor, then the stream goes on.
      const auto header = dvrproto::ParseLiveHeader(client.Read(dvrproto::kLiveHeaderSize));
      ASSERT_TRUE(header);
      // The packet claims kMaxLivePacket while its frame is only a descriptor. The next whole
      // frame is picture 2, so picture 1 is skipped.
      EXPECT_EQ(header->packetLength, dvrproto::kMaxLivePacket);
      const Bytes payload = client.Read(header->PayloadSize());
      EXPECT_EQ(dvrproto::ParseFrameDesc(payload)->FrameBytes(), dvrproto::kFrameDescSize);
      const LiveFrame next = ReadLiveFrame(client, config.livePacketSize);
      ExpectFrameHoldsUnit(next.bytes, next.desc, (*units)[2]);
    } else {
      // Half of the second frame's packets, then the end of the connection.
      const std::size_t frameBytes = (*units)[1].bytes.size() + 8;
      // The read asks for twice the frame's size, roughly its video plus 8 bytes. It gets less
      // than one frame but more than a packet header and descriptor, which shows the connection
      // closed mid-frame.
      const Bytes rest = client.Read(2 * frameBytes);
      EXPECT_GT(rest.size(), dvrproto::kLiveHeaderSize + dvrproto::kFrameDescSize);
      EXPECT_LT(rest.size(), frameBytes);
    }
  }
}

TEST(DvrSim, ConnectionsCanBeRefusedAndResetAndLetInAgain) {
  DvrSimulator dvr(BaseConfig());
  dvr.Start();
  ASSERT_TRUE(dvr.SetListening(false));
  EXPECT_FALSE(Client(dvr.Port()).Connected());
  // Its ports lie below the kernel's range for outgoing connections, so no
  // connection made while they are closed can hold them when they open again.
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  // The check runs only when the range file can be read and its first port is above 10002.
  if (int first = 0; range >> first && first > 10002) {
    EXPECT_LT(dvr.Port() + 1, first);
  }

  ASSERT_TRUE(dvr.SetListening(true));
  dvr.SetFault({FaultMode::ResetConnections});
  {
    Client client(dvr.Port());
    // With the reset fault, not even a greeting arrives. The inner scope closes this client before
    // the fault is cleared.
    EXPECT_TRUE(client.Read(dvrproto::kReplyHeaderSize).empty());
  }
  // An empty fault ends the reset mode.
  dvr.SetFault({});
  Client client(dvr.Port());
  EXPECT_TRUE(client.LogIn("admin", "s3cret"));
  // The count stays at one across the attempt made while closed, the reset connection and this
  // log-in.
  EXPECT_EQ(dvr.AcceptedConnections(), 1);
}

TEST(DvrSim, StopWithClientsConnectedReturnsPromptly) {
  SimConfig config = BaseConfig();
  config.livePacing = false;  // frames go out as fast as the connection takes them
  config.channel = {{.stream = Fixture("d1_big_keyframes.264")}, {.stream = Fixture("d1_pal.264")}};
  DvrSimulator dvr(config);
  dvr.Start();
  Client idle(dvr.Port());  // never logs in
  ASSERT_EQ(idle.Read(dvrproto::kReplyHeaderSize).size(), dvrproto::kReplyHeaderSize);  // the greeting
  Client live(dvr.Port());  // never reads its frames
  ASSERT_TRUE(live.LogIn("admin", "s3cret"));
  live.Send(dvrproto::LiveStartCommand(3));
  ASSERT_TRUE(dvr.WaitForLine(ConnectionKind::Live, dvrproto::LiveStartCommand(3)));
  // The live client reads nothing, so the frames fill its connection. This waits, within the 200
  // ms and 10 s limits given, until the simulator's send blocks.
  ASSERT_TRUE(live.WaitUntilSenderBlocks(200ms, 10s));
  // Both clients still hold open connections when Stop runs.
  EXPECT_EQ(dvr.OpenConnections(), 2);

  // A hang here, not a speed: Stop must wake the send blocked on the full connection.
  const auto start = std::chrono::steady_clock::now();
  dvr.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Stop must also close the idle client's connection, which then reads as ended.
  EXPECT_TRUE(idle.AtEnd());
}
