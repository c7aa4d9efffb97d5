// The simulator's setting port seen from a plain blocking client socket:
// the port pair, log-in answers, the block of each layout and video type,
// version and disk records, uploads and their results, the packet journal,
// the fault modes, and the command line that sets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "command_line.h"
#include "config_fields.h"
#include "dvr_simulator.h"
#include "loopback_client.h"
#include "setting_packet.h"
#include "setting_records.h"

using namespace dvrsim;
using namespace dvrsetting;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The client side of the setting protocol.
class SettingPeer : public LoopbackClient {
 public:
  using LoopbackClient::LoopbackClient;

  // Builds the header and the payload in one buffer, so the packet leaves in a single SendBytes
  // call; the header's size field is the payload length, and its last two fields are zero for
  // every request this peer makes.
  void Send(std::uint16_t opcode, const Bytes& payload = {}) {
    Bytes packet(kHeaderSize);
    const auto head = EncodeHeader({std::uint32_t(payload.size()), opcode, 0, 0});
    std::copy(head.begin(), head.end(), packet.begin());
    packet.insert(packet.end(), payload.begin(), payload.end());
    SendBytes(packet);
  }

  // The text is copied into a zero-filled payload of kLoginPayloadSize bytes, so it must not be
  // longer than that. Only the reply header is read, which is enough because log-in answers carry
  // no payload.
  bool LogIn(const std::string& text) {
    Bytes payload(kLoginPayloadSize, 0);
    std::copy(text.begin(), text.end(), payload.begin());
    Send(kOpLogin, payload);
    return Header().opcode == kOpLoginAccepted;
  }

  // A short read, as when the simulator has closed the connection, gives opcode 0xFFFF with size
  // 0. Callers take that as no reply at all.
  QV_SPACKET_HEADER Header() {
    const Bytes bytes = Read(kHeaderSize);
    if (bytes.size() != kHeaderSize) return {0, 0xFFFF, 0, 0};
    return ParseHeader(std::span(bytes).first<kHeaderSize>());
  }

  struct Reply {
    QV_SPACKET_HEADER header;
    Bytes payload;
  };
  // After the 0xFFFF marker no payload is read, so a lost reply does not leave the peer waiting
  // for bytes. Otherwise it reads exactly the announced size, for example 6908 bytes for a
  // 4-channel setting block.
  Reply ReadReply() {
    Reply reply{Header(), {}};
    reply.payload = Read(reply.header.opcode == 0xFFFF ? 0 : reply.header.size);
    return reply;
  }
};

// These credentials match the "admin s3cret" log-in text the tests send. The channel count and the
// pal flag choose the block layout and the video type.
SimConfig Config(int channels = 4, bool pal = false) {
  SimConfig config;
  config.channels = channels;
  config.userId = "admin";
  config.password = "s3cret";
  config.setting.pal = pal;
  return config;
}

// The setting port must be one above the command port. Each log-in case gets its own simulator
// because refusing by script is part of the configuration. A missing password is refused like a
// wrong one, and every answer is a bare header.
TEST(DvrsimSetting, ListensNextToTheCommandPortAndAnswersLogInsByScript) {
  DvrSimulator dvr(Config());
  dvr.Start();
  EXPECT_EQ(dvr.SettingPort(), dvr.Port() + 1);

  struct Case {
    const char* text;
    bool refuseByScript;
    std::uint16_t answer;
  };
  const Case cases[] = {
      {"admin s3cret", false, kOpLoginAccepted},
      {"admin wrong", false, kOpLoginRefused},
      {"admin", false, kOpLoginRefused},
      {"admin s3cret", true, kOpLoginRefused},
  };
  for (const Case& c : cases) {
    auto config = Config();
    config.setting.refuseLogin = c.refuseByScript;
    DvrSimulator scripted(config);
    scripted.Start();
    SettingPeer peer(scripted.SettingPort());
    ASSERT_TRUE(peer.Connected());
    Bytes payload(kLoginPayloadSize, 0);
    std::copy(c.text, c.text + std::strlen(c.text), payload.begin());
    peer.Send(kOpLogin, payload);
    const auto header = peer.Header();
    EXPECT_EQ(header.opcode, c.answer) << c.text;
    EXPECT_EQ(header.size, 0u);
    // The journal is read only after the simulator reports the packet. As the first packet of a
    // fresh simulator, it sits at index 0 with its full zero-padded payload.
    ASSERT_TRUE(scripted.WaitForPacket(kOpLogin));
    EXPECT_EQ(scripted.ReceivedPackets()[0].payload, payload) << "recorded as received";
  }
}

TEST(DvrsimSetting, AnswersWithTheBlockOfItsLayoutAndVideoTypeAndItsRecords) {
  struct Case {
    int channels;
    bool pal;
    std::uint32_t size;
    std::int16_t lines;
    std::int8_t vop;
  };
  // Four and one channels share the 6908-byte block, and eight and sixteen share the 12748-byte
  // one. NTSC gives 480 lines with vop mode 0, and PAL gives 576 lines with vop mode 1.
  const Case cases[] = {{4, false, 6908, 480, 0}, {1, true, 6908, 576, 1}, {8, false, 12748, 480, 0}, {16, true, 12748, 576, 1}};
  for (const Case& c : cases) {
    DvrSimulator dvr(Config(c.channels, c.pal));
    dvr.Start();
    SettingPeer peer(dvr.SettingPort());
    ASSERT_TRUE(peer.LogIn("admin s3cret"));
    peer.Send(kOpConfig);
    const auto block = peer.ReadReply();
    EXPECT_EQ(block.header.opcode, kOpConfig);
    ASSERT_EQ(block.header.size, c.size) << c.channels;
    const Layout* layout = LayoutOfBlock(block.payload);
    ASSERT_NE(layout, nullptr);
    const auto display = ReadDisplay(*layout, SectionBytes(*layout, std::span<const std::uint8_t>(block.payload), 115));
    EXPECT_EQ(display->videoLines, c.lines);
    EXPECT_EQ(display->vopMode, c.vop);
    EXPECT_EQ(block.payload, dvr.SettingBlock());

    peer.Send(kOpVersion);
    const auto version = peer.ReadReply();
    ASSERT_EQ(version.header.opcode, kOpVersion);
    EXPECT_EQ(ParseVersionRecord(version.payload)->name, "DVR simulator");
    peer.Send(kOpDiskInfo);
    const auto disks = peer.ReadReply();
    ASSERT_EQ(disks.header.opcode, kOpDiskInfo);
    // The expected disks come from a default configuration, because the cases change only the
    // channel count and pal.
    const auto expected = EncodeDiskRecord(Config().setting.disks);
    EXPECT_EQ(disks.payload, Bytes(expected.begin(), expected.end()));
  }
}

// Four uploads to section 105 go over one connection. A scripted nonzero result is echoed as the
// ack, and nothing is written. With result zero, 103 or 105 bytes are acked with 1 and refused.
// Only 104 bytes, the section's size, are written into it.
TEST(DvrsimSetting, UploadsAreAppliedOnlyWithResultZeroAndAtTheirSectionsSize) {
  DvrSimulator dvr(Config());
  dvr.Start();
  SettingPeer peer(dvr.SettingPort());
  ASSERT_TRUE(peer.LogIn("admin s3cret"));
  const Bytes original = dvr.SettingBlock();
  const Layout& layout = Layout4Channels();
  const auto place = *PlaceOf(layout, 105);

  struct Case {
    std::uint8_t result;  // the scripted result
    std::size_t size;
    std::uint8_t ack;
    bool applied;
  };
  const Case cases[] = {{7, 104, 7, false}, {0, 103, 1, false}, {0, 105, 1, false}, {0, 104, 0, true}};
  // Each case fills its section with the next value, 0x41 to 0x44. When the expected block is
  // built, fill still holds the current case's value.
  std::uint8_t fill = 0x40;
  for (const Case& c : cases) {
    dvr.SetUploadResult(c.result);
    const Bytes section(c.size, ++fill);
    peer.Send(105, section);
    const auto ack = peer.ReadReply();
    EXPECT_EQ(ack.header.opcode, 105);
    EXPECT_EQ(ack.header.size, 0u);
    EXPECT_EQ(ack.header.ResultCode(), c.ack);
    Bytes expected = original;
    // Every case compares against the original block, so the refused uploads before the applied
    // one must have left it untouched.
    if (c.applied) std::fill_n(expected.begin() + std::ptrdiff_t(place.offset), place.size, fill);
    EXPECT_EQ(dvr.SettingBlock(), expected) << int(c.result) << "/" << c.size;
  }
  const auto packets = dvr.ReceivedPackets();
  // Refused uploads are journaled too. Packet 2 is the 103-byte upload, and packet 4 is the
  // applied one, 104 bytes of 0x44.
  ASSERT_EQ(packets.size(), 5u);  // the log-in and four uploads, as sent
  EXPECT_EQ(packets[2].header.size, 103u);
  EXPECT_EQ(packets[4].payload, Bytes(104, fill));
}

// Section 108 is empty in the 4-channel layout: its exact size is zero bytes.
TEST(DvrsimSetting, AnEmptySectionAcceptsAnUploadOfExactlyItsSize) {
  struct Case {
    int channels;
    std::size_t size;
    std::uint8_t ack;
  };
  // In the 4-channel layout the empty section takes 0 bytes and refuses 1. In the 16-channel
  // layout it takes 32 bytes and refuses an empty upload.
  const Case cases[] = {{4, 0, 0}, {4, 1, 1}, {16, 32, 0}, {16, 0, 1}};
  for (const Case& c : cases) {
    DvrSimulator dvr(Config(c.channels));
    dvr.Start();
    SettingPeer peer(dvr.SettingPort());
    ASSERT_TRUE(peer.LogIn("admin s3cret"));
    const Bytes original = dvr.SettingBlock();
    peer.Send(108, Bytes(c.size, 0x5A));
    const auto ack = peer.ReadReply();
    EXPECT_EQ(ack.header.opcode, 108);
    EXPECT_EQ(ack.header.ResultCode(), c.ack) << c.channels << "/" << c.size;
    // An accepted empty upload and any refused one must leave the block as it was. The accepted
    // 32-byte upload is not checked here.
    if (c.size == 0 || c.ack != 0) {
      EXPECT_EQ(dvr.SettingBlock(), original) << "nothing of the block moves";
    }
  }
}

TEST(DvrsimSetting, FaultsBendTheRepliesTheyHit) {
  // The reference block comes from a simulator that is never started, built with the same default
  // configuration the cases use.
  const Bytes block = DvrSimulator(Config()).SettingBlock();
  struct Case {
    SettingFault fault;
    std::uint32_t size;  // what the header announces
    std::uint16_t opcode;
    std::uint16_t subCode;
    std::size_t payloadSent;
    bool closes;
  };
  // OversizeHeader announces 12749 bytes, one more than the largest block, and sends no payload.
  // ShortBlock sends 100 bytes fewer than the 6908-byte block. CloseMidPayload sends 3454 bytes,
  // half the block, then closes. The other faults send the whole block, either with the header
  // altered or in single-byte writes.
  const Case cases[] = {
      {SettingFault::OneByteWrites, 6908, kOpConfig, 0, 6908, false},
      {SettingFault::OversizeHeader, 12749, kOpConfig, 0, 0, false},
      {SettingFault::BadOpcode, 6908, 176, 0, 6908, false},
      {SettingFault::BadSubCode, 6908, kOpConfig, 11, 6908, false},
      {SettingFault::ShortBlock, 6808, kOpConfig, 0, 6808, false},
      {SettingFault::CloseMidPayload, 6908, kOpConfig, 0, 3454, true},
  };
  for (const Case& c : cases) {
    DvrSimulator dvr(Config());
    dvr.SetSettingFault({c.fault, kOpConfig});  // the log-in answer is not hit
    dvr.Start();
    SettingPeer peer(dvr.SettingPort());
    ASSERT_TRUE(peer.LogIn("admin s3cret")) << int(c.fault);
    peer.Send(kOpConfig);
    const auto header = peer.Header();
    EXPECT_EQ(header.size, c.size) << int(c.fault);
    EXPECT_EQ(header.opcode, c.opcode) << int(c.fault);
    EXPECT_EQ(header.subCode, c.subCode) << int(c.fault);
    // Only the bytes the fault lets through are read, since the announced size can be larger. They
    // must be the block's own leading bytes.
    const Bytes payload = peer.Read(c.payloadSent);
    EXPECT_EQ(payload, Bytes(block.begin(), block.begin() + std::ptrdiff_t(c.payloadSent))) << int(c.fault);
    if (c.closes) {
      EXPECT_TRUE(peer.AtEnd());
      continue;
    }
    // Except under the closing fault, the next request is answered normally, so a fault spoils one
    // reply without ending the connection.
    peer.Send(kOpVersion);  // the connection goes on
    EXPECT_EQ(peer.ReadReply().header.opcode, kOpVersion) << int(c.fault);
  }

  // Never acknowledge: the upload is recorded, the next reply is the version.
  DvrSimulator dvr(Config());
  // Upload 104 gets no acknowledgement, so the next header read is the version reply. The packet
  // still reaches the journal, and the block stays as it was.
  dvr.SetSettingFault({SettingFault::NeverAcknowledge, -1});
  dvr.Start();
  SettingPeer peer(dvr.SettingPort());
  ASSERT_TRUE(peer.LogIn("admin s3cret"));
  peer.Send(104, Bytes(160, 1));
  peer.Send(kOpVersion);
  EXPECT_EQ(peer.ReadReply().header.opcode, kOpVersion);
  EXPECT_TRUE(dvr.WaitForPacket(104));
  EXPECT_EQ(dvr.SettingBlock(), block);
}

TEST(DvrsimSetting, TheCommandLineSetsTheSettingPort) {
  const auto parsed = ParseProgramOptions({"--port", "7000", "--user", "u", "--password", "p", "--channels", "16", "--pal",
                                           "--refuse-setting-login", "--upload-result", "9", "--setting-fault",
                                           "close-mid-payload:37"},
                                          "stream.264");
  ASSERT_TRUE(std::holds_alternative<ProgramOptions>(parsed));
  const auto& options = std::get<ProgramOptions>(parsed);
  EXPECT_TRUE(options.config.setting.pal);
  EXPECT_TRUE(options.config.setting.refuseLogin);
  EXPECT_EQ(options.config.setting.uploadResult, 9);
  EXPECT_EQ(options.settingFault.mode, SettingFault::CloseMidPayload);
  EXPECT_EQ(options.settingFault.opcode, 37);

  // Each of these turns the result into an error text: an unknown fault mode, an upload result of
  // 256 (above a byte), and port 65535, whose setting port one above it would not fit in 16 bits.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--setting-fault", "sometimes"}, {"--upload-result", "256"}, {"--port", "65535"}}) {
    std::vector<std::string> args = {"--port", "7000", "--user", "u", "--password", "p"};
    args.insert(args.end(), wrong.begin(), wrong.end());
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseProgramOptions(args, "stream.264"))) << wrong[0];
  }
  EXPECT_NE(ProgramUsage().find("--setting-fault"), std::string::npos);
}

}  // namespace
