// The DVR command-protocol codec: every parser on the same bytes. What parses
// encodes back to the same fields, a playback block is walked frame by frame
// without leaving it, and a log-in line is one line of three words or refused.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "protocol/dvr_commands.h"
#include "protocol/dvr_frames.h"
#include "protocol/dvr_replies.h"

namespace {

using Span = std::span<const std::uint8_t>;

// A reply header parses only from enough bytes. A parsed header has a payload length within the
// limit. Encoding its result, length and code and parsing again gives the same three fields, and
// any block channel lies inside the channel range.
void CheckReplyHeader(Span bytes) {
  const auto header = dvrproto::ParseReplyHeader(bytes);
  FUZZ_CHECK(bytes.size() >= dvrproto::kReplyHeaderSize || !header);
  if (!header) return;
  FUZZ_CHECK(header->payloadLength <= dvrproto::kMaxReplyPayload);
  const auto again = dvrproto::ParseReplyHeader(
      dvrproto::EncodeReplyHeader(header->result, header->payloadLength, header->code));
  FUZZ_CHECK(again && again->result == header->result && again->payloadLength == header->payloadLength &&
             again->code == header->code);
  if (const auto ch = header->BlockChannel()) FUZZ_CHECK(*ch >= 0 && *ch < dvrproto::kMaxChannels);
}

void CheckFrameDesc(Span bytes) {
  // A parsed descriptor's video size is at least one descriptor, a multiple of 4 and within the
  // maximum. Its audio size comes in whole 1024-byte units. Channel, rate code and resolution stay
  // below 64, 16 and 8.
  const auto desc = dvrproto::ParseFrameDesc(bytes);
  if (!desc) return;
  FUZZ_CHECK(desc->videoBytes >= dvrproto::kFrameDescSize && desc->videoBytes % 4 == 0 &&
             desc->videoBytes <= dvrproto::kMaxFrameVideoBytes);
  FUZZ_CHECK(desc->audioBytes % 1024 == 0 && desc->audioBytes <= dvrproto::kMaxFrameAudioBytes);
  FUZZ_CHECK(desc->channel < 64 && desc->rateCode < 16 && desc->resolution < 8);
  // Word 0 is all fields; of word 1 only the top byte is.
  const auto encoded = dvrproto::EncodeFrameDesc(*desc);
  // Only bytes 0 to 3 and byte 7 must survive re-encoding; byte 7 is word 1's top byte. Parsing
  // the encoding again must match every parsed field.
  FUZZ_CHECK(std::equal(encoded.begin(), encoded.begin() + 4, bytes.begin()) && encoded[7] == bytes[7]);
  const auto again = dvrproto::ParseFrameDesc(encoded);
  FUZZ_CHECK(again && again->videoBytes == desc->videoBytes && again->audioBytes == desc->audioBytes &&
             again->channel == desc->channel && again->frameType == desc->frameType &&
             again->rateCode == desc->rateCode && again->resolution == desc->resolution && again->pal == desc->pal);
}

void CheckLiveHeader(Span bytes) {
  const auto header = dvrproto::ParseLiveHeader(bytes);
  // A live header parses exactly when the input holds at least a header. Re-encoding from the
  // packet length must give back bytes 2 and 3.
  FUZZ_CHECK(header.has_value() == (bytes.size() >= dvrproto::kLiveHeaderSize));
  if (!header) return;
  const auto encoded = dvrproto::EncodeLiveHeader(header->packetLength);
  FUZZ_CHECK(encoded[2] == bytes[2] && encoded[3] == bytes[3]);
  // With a payload, payload size plus header size equals the packet length.
  FUZZ_CHECK(!header->HasPayload() || header->PayloadSize() + dvrproto::kLiveHeaderSize == header->packetLength);
}

// Walks the input as a playback block. Each frame must start where the last one ended and span
// exactly what its descriptor says, never less than a descriptor, so every step moves forward.
void CheckBlock(Span block) {
  Span rest = block;
  while (const auto frame = dvrproto::NextBlockFrame(rest)) {
    FUZZ_CHECK(frame->bytes.data() == rest.data());
    FUZZ_CHECK(frame->bytes.size() == frame->desc.FrameBytes() && frame->bytes.size() >= dvrproto::kFrameDescSize);
    rest = rest.subspan(frame->bytes.size());
  }
}

void CheckTables(Span bytes) {
  const auto cameras = dvrproto::ParseCameraInfo(bytes);
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const std::size_t at = i * dvrproto::kCameraInfoRecordSize;
    // Camera i's ptz is the first byte of its record, or 0 when that record would start past the
    // input.
    FUZZ_CHECK(cameras[i].ptz == (at < bytes.size() ? bytes[at] : 0));
  }

  // The report parser gets the first kReportSize bytes, the first kReportSize16 bytes and the
  // whole input. It accepts only inputs of exactly one of those two sizes.
  for (const std::size_t size : {dvrproto::kReportSize, dvrproto::kReportSize16, bytes.size()}) {
    const std::size_t n = std::min(size, bytes.size());
    const auto report = dvrproto::ParseReport(bytes.first(n));
    FUZZ_CHECK(report.has_value() == (n == dvrproto::kReportSize || n == dvrproto::kReportSize16));
  }

  if (!bytes.empty()) {
    // The first byte picks 0 to 19 channels. The table parses when the remaining bytes hold that
    // many whole entries; a trailing partial entry is counted out by the integer division.
    const int channels = bytes[0] % 20;
    const auto table = dvrproto::ParseChannelTable(bytes.subspan(1), channels);
    FUZZ_CHECK(table.has_value() == ((bytes.size() - 1) / dvrproto::kChannelInfoSize == std::size_t(channels)));
    if (table) {
      for (const QV_SCHANNEL_INFO& entry : *table) FUZZ_CHECK(entry.resolution < 8 && entry.pal < 32);
    }
  }

  const auto answer = dvrproto::ParseSearchQueryReply(bytes);
  // A search reply parses from at least a full availability map and less than the payload limit.
  // Its map is the input's first bytes, and a day mask is set only for a payload of exactly the
  // day-reply size.
  FUZZ_CHECK(answer.has_value() == (bytes.size() >= dvrproto::kAvailabilityMapSize &&
                                    bytes.size() < dvrproto::kSearchReplyPayloadLimit));
  if (answer) {
    FUZZ_CHECK(std::equal(answer->map.bytes.begin(), answer->map.bytes.end(), bytes.begin()));
    FUZZ_CHECK(answer->dayMask == 0 || bytes.size() == dvrproto::kDayReplyPayload);
  }
}

// Nothing the operator types can add a second command: a log-in line is one
// line, three words and the blank the DVR expects, or it is not made.
void CheckLogin(fuzz::Input input) {
  // User and password are the input's first two 0xFF-separated fields.
  const std::string_view user = input.Field();
  const std::string_view password = input.Field();
  const auto line = dvrproto::LoginCommand(user, password);
  if (!line) {
    FUZZ_CHECK(user.empty() || !dvrproto::IsCommandWord(user) || !dvrproto::IsCommandWord(password));
    return;
  }
  FUZZ_CHECK(*line == "login " + std::string(user) + " " + std::string(password) + " \n");
  // The only line break is the final one and there is no carriage return. The three blanks follow
  // "login", the user and the password.
  FUZZ_CHECK(line->find('\n') == line->size() - 1 && line->find('\r') == std::string::npos);
  FUZZ_CHECK(std::count(line->begin(), line->end(), ' ') == 3);
}

void CheckPlaybackStart(fuzz::Input input) {
  const auto mask = int(input.U32());
  // The time is built from two little-endian words, low word first, so it covers the whole 64-bit
  // range, negatives included.
  const std::int64_t time = std::int64_t(std::uint64_t(input.U32()) | std::uint64_t(input.U32()) << 32);
  const auto line = dvrproto::PlaybackStartCommand(mask, time);
  // Only times from 0 to 0x7FFFFFFF make a command.
  FUZZ_CHECK(line.has_value() == (time >= 0 && time <= 0x7FFFFFFF));
  if (line) FUZZ_CHECK(line->find('\n') == line->size() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Span bytes(data, size);
  CheckReplyHeader(bytes);
  CheckFrameDesc(bytes);
  CheckLiveHeader(bytes);
  CheckBlock(bytes);
  CheckTables(bytes);
  // The two command checks each read the same bytes from the start through their own Input.
  CheckLogin(fuzz::Input(bytes));
  CheckPlaybackStart(fuzz::Input(bytes));
  return 0;
}
