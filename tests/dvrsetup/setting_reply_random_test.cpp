// Fixed-seed random streams of replies, mostly well formed and then mutated
// (headers, sizes, payloads, cuts), fed to the reply reader in pieces of
// random size; it must cut them exactly as a plain whole-buffer parse does.
// Every configuration, version and disk payload that comes out goes through
// the decoders with indexes in and out of range (run under ASan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "QV_cDvrInfo.h"
#include "setting_block.h"
#include "setting_packet.h"
#include "setting_records.h"
#include "setting_reply_reader.h"

using namespace dvrsetting;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds the packets a parse produced and whether it stopped on an invalid header. Two outcomes are
// equal only when every header field and every payload match in order.
struct Outcome {
  std::vector<SettingPacket> packets;
  bool failed = false;
  bool operator==(const Outcome& other) const {
    if (failed != other.failed || packets.size() != other.packets.size()) return false;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      const auto& a = packets[i];
      const auto& b = other.packets[i];
      if (a.header.size != b.header.size || a.header.opcode != b.header.opcode ||
          a.header.subCode != b.header.subCode || a.header.result != b.header.result || a.payload != b.payload)
        return false;
    }
    return true;
  }
};

// The reference: walk the whole buffer at once.
Outcome ParseWhole(const Bytes& stream) {
  Outcome out;
  std::size_t at = 0;
  // The loop runs while a whole header is left. An invalid header marks the stream as failed and
  // ends the walk.
  while (stream.size() - at >= kHeaderSize) {
    const auto header = ParseHeader(std::span(stream).subspan(at).first<kHeaderSize>());
    if (!header.IsValid()) {
      out.failed = true;
      break;
    }
    // A payload that runs past the end stops the walk without a failure, so a truncated last
    // packet is simply not reported.
    if (stream.size() - at - kHeaderSize < header.size) break;
    const auto begin = stream.begin() + std::ptrdiff_t(at + kHeaderSize);
    out.packets.push_back({header, Bytes(begin, begin + header.size)});
    at += kHeaderSize + header.size;
  }
  return out;
}

// Feeds the stream in random pieces and takes every finished packet before feeding more. When the
// reader fails, it must want nothing and accept no more bytes.
Outcome ParseInPieces(const Bytes& stream, std::mt19937& random) {
  Outcome out;
  SettingReplyReader reader;
  std::size_t at = 0;
  while (true) {
    if (auto packet = reader.Take()) {
      EXPECT_TRUE(packet->header.IsValid());
      EXPECT_EQ(packet->payload.size(), packet->header.size);
      out.packets.push_back(std::move(*packet));
      continue;
    }
    if (reader.Failed()) {
      out.failed = true;
      EXPECT_EQ(reader.Wanted(), 0u);
      // A failed reader takes none of the remaining bytes.
      EXPECT_EQ(reader.Feed(std::span(stream).subspan(at)), 0u);
      break;
    }
    // All complete packets were taken before this point, so stopping at the end of the stream
    // loses none.
    if (at == stream.size()) break;
    // Piece sizes run from 1 to 700 bytes, capped at what is left of the stream.
    const std::size_t piece = std::min<std::size_t>(stream.size() - at, 1 + random() % 700);
    const std::size_t taken = reader.Feed(std::span(stream).subspan(at, piece));
    EXPECT_LE(taken, piece);
    // Each Feed must take at least one byte; that progress is what makes the loop end.
    EXPECT_GT(taken, 0u);
    at += taken;
  }
  return out;
}

void Append(Bytes& stream, const QV_SPACKET_HEADER& header, const Bytes& payload) {
  const auto head = EncodeHeader(header);
  stream.insert(stream.end(), head.begin(), head.end());
  stream.insert(stream.end(), payload.begin(), payload.end());
}

// A payload of the kinds the client decodes: a block, a version or disk
// record, or noise; often of the right size, sometimes not.
Bytes Payload(std::uint16_t opcode, std::mt19937& random, const Bytes& block4, const Bytes& block16) {
  Bytes payload;
  switch (opcode) {
    // Configuration payloads start as one of the two real simulator blocks, picked at random.
    case kOpConfig: payload = random() % 2 ? block4 : block16; break;
    case kOpVersion: payload.assign(kVersionRecordSize, 0); break;
    case kOpDiskInfo: payload.assign(kDiskRecordSize, 0); break;
    default: payload.assign(random() % 64, 0); break;
  }
  for (auto& byte : payload)
    if (random() % 16 == 0 || opcode != kOpConfig) byte = std::uint8_t(random());
  if (random() % 8 == 0) {  // a few bytes more or fewer
    // The size grows by 0 to 8 and then shrinks by 0 to 8, never below zero. For example, 10 + 3 =
    // 13, and taking away 8 leaves 5, capped at kMaxPayload.
    const std::size_t size = payload.size() + random() % 9;
    payload.resize(std::min<std::size_t>(size - std::min<std::size_t>(size, random() % 9), kMaxPayload));
  }
  return payload;
}

// The version and disk parsers run on every payload, whatever its opcode. Only a payload that
// SetDvr accepts with 0 goes on to the accessors.
void Decode(const SettingPacket& packet, std::mt19937& random) {
  const QByteArray payload(reinterpret_cast<const char*>(packet.payload.data()), qsizetype(packet.payload.size()));
  const auto bytes = std::span(packet.payload);
  ParseVersionRecord(bytes);
  ParseDiskRecord(bytes);
  QV_cDvrInfo info;
  if (info.SetDvr(payload) != 0) return;
  // Index values run from -4 to 19 and the motion argument from -2 to 47, so some fall outside any
  // block's range.
  auto index = [&] { return int(random() % 24) - 4; };  // -4 to 19: some outside every layout
  for (int k = 0; k < 8; ++k) {
    info.GetChConf_ChannelName(index());
    info.GetAlarmInConf_Title(index());
    info.GetAlarmInConf_Type(index());
    info.GetAlarmOutConf_Title(index());
    info.GetAlarmOutConf_Type(index());
    info.GetMotionArea(index(), index(), int(random() % 50) - 2);
    info.GetRecord_Event(index());
    info.GetRecord_Panic(index());
    info.GetRecord_Schedule(index());
  }
  info.GetSystemConf_SystemID();
  info.GetAlarmOutConf_DWell();
  info.GetRecord_Resolution();
  info.GetDisplayConf_VideoType();
  info.GetVopMode();
  // Each section is read back and stored again; SetBuff must accept the bytes that the same info
  // gave out.
  for (const int code : {104, 105, 109, 111, 112, 114}) {
    const QByteArray section(info.GetBuff(code), info.GetBuffSize(code));
    EXPECT_TRUE(info.SetBuff(code, section.constData(), int(section.size())));
  }
}

TEST(SettingReplyRandom, MutatedStreamsCutLikeAWholeParseAndDecodeSafely) {
  // A fixed seed makes every round the same from run to run, so a failure can be found again by
  // its round number.
  std::mt19937 random(20240318);
  const Bytes block4 = dvrsim::BuildConfigBlock(4, false);
  const Bytes block16 = dvrsim::BuildConfigBlock(16, true);
  // Opcode 34 is listed twice, so it is drawn twice as often as the others.
  const std::uint16_t opcodes[] = {0, 7, 33, 34, 34, 37, 39, 104, 111, 114, 125, 175};
  int failedStreams = 0;
  int decodedBlocks = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes stream;
    const int packets = 1 + int(random() % 6);
    for (int p = 0; p < packets; ++p) {
      QV_SPACKET_HEADER header;
      header.opcode = opcodes[random() % std::size(opcodes)];
      // About one header in four carries a random result instead of 0.
      header.result = random() % 4 == 0 ? std::uint32_t(random()) : 0;
      Bytes payload = Payload(header.opcode, random, block4, block16);
      header.size = std::uint32_t(payload.size());
      Append(stream, header, payload);
    }
    // Mutations: bytes anywhere (headers included), a cut tail, noise.
    const int flips = int(random() % 4);
    // Flips may land in headers too, which is what lets some streams fail on an invalid header.
    for (int f = 0; f < flips && !stream.empty(); ++f) stream[random() % stream.size()] = std::uint8_t(random());
    if (random() % 5 == 0) stream.resize(random() % (stream.size() + 1));
    if (random() % 10 == 0)
      for (int n = int(random() % 80); n > 0; --n) stream.push_back(std::uint8_t(random()));

    const Outcome whole = ParseWhole(stream);
    const Outcome pieces = ParseInPieces(stream, random);
    // The piecewise reader must cut each stream exactly as the whole-buffer walk does, including
    // where it fails.
    ASSERT_TRUE(pieces == whole) << "round " << round;
    failedStreams += whole.failed;
    for (const auto& packet : pieces.packets) {
      decodedBlocks += packet.header.opcode == kOpConfig;
      Decode(packet, random);
    }
  }
  // The mix reached both outcomes.
  EXPECT_GT(failedStreams, 100);
  // This checks that intact configuration blocks came through often enough for the decoders to be
  // exercised on real layouts.
  EXPECT_GT(decodedBlocks, 1000);
}

}  // namespace
