/*
 * Serves one setting-port connection on its own thread. Run feeds received bytes to a reply
 * reader, journals each whole packet and hands it to Handle. Handle answers only the log-in until
 * one is accepted, then requests and uploads. Every answer passes through Reply, which reads the
 * shared fault plan again on each call, so a plan changed by a test applies from the next reply.
 * Any handler returning false ends the loop, after which the socket is shut down and the session
 * marked finished.
 */
#include "setting_session.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "config_layout.h"
#include "setting_records.h"

namespace dvrsim {
namespace {

// Result of an upload whose size is not its section's (it is not applied).
constexpr std::uint8_t kUploadWrongSize = 1;
// Bytes a short configuration block lacks.
constexpr std::size_t kShortBlockCut = 100;

// A plan with opcode -1 hits every reply; a plan with opcode 101 hits only replies carrying 101.
// SettingFault::None never hits.
bool Hits(const SettingFaultPlan& plan, std::uint16_t opcode) {
  return plan.mode != SettingFault::None && (plan.opcode < 0 || plan.opcode == opcode);
}

std::string OpcodeText(std::uint16_t opcode) { return "opcode " + std::to_string(opcode); }

}  // namespace

// dvr_ is bound before id_ is set, so AddConnection numbers the connection from 1 within this DVR.
SettingSession::SettingSession(UniqueFd socket, SimulatorState& state)
    : state_(state), dvr_(state.Setting()), socket_(std::move(socket)), id_(dvr_.AddConnection()) {
  // Every send is its own segment, so one-byte writes reach the client apart.
  const int on = 1;
  ::setsockopt(socket_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

SettingSession::~SettingSession() {
  Shutdown();
  Join();
}

void SettingSession::Start() { thread_ = std::thread([this] { Run(); }); }

void SettingSession::Shutdown() { ShutdownBoth(socket_.Get()); }

void SettingSession::Join() {
  if (thread_.joinable()) thread_.join();
}

void SettingSession::Log(const std::string& text) const {
  state_.Log("[setting " + std::to_string(id_) + "] " + text);
}

void SettingSession::Run() {
  Log("connected from " + PeerName(socket_.Get()));
  dvrsetting::SettingReplyReader reader;  // requests keep the same bounds as replies
  std::uint8_t buffer[4096];
  bool open = true;
  while (open) {
    // Whole packets already buffered are handled before reading again, so several packets arriving
    // in one recv are each answered.
    if (auto packet = reader.Take()) {
      dvr_.Record(id_, packet->header, packet->payload);
      open = Handle(*packet);
      continue;
    }
    // A header out of bounds closes the connection without any reply.
    if (reader.Failed()) {
      Log("header out of bounds (" + OpcodeText(reader.BadHeader().opcode) + ", " +
          std::to_string(reader.BadHeader().size) + " bytes): closing");
      break;
    }
    // A single read takes no more than the buffer holds and no more than the reader asks for.
    const ssize_t got = ::recv(socket_.Get(), buffer, std::min(sizeof buffer, reader.Wanted()), 0);
    // A read interrupted by a signal is retried. End of stream or any other error ends the loop.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    reader.Feed(std::span(buffer, std::size_t(got)));
  }
  // Shuts the socket down even when a handler ended the loop, so the client sees the close.
  Shutdown();
  Log("closed");
  finished_ = true;
}

bool SettingSession::Handle(const dvrsetting::SettingPacket& packet) {
  const std::uint16_t opcode = packet.header.opcode;
  // Before log-in, every packet other than the log-in is journaled and ignored, and the connection
  // stays open.
  if (!loggedIn_) {
    if (opcode == dvrsetting::kOpLogin) return HandleLogin(packet.payload);
    Log("before log-in, ignored: " + OpcodeText(opcode));
    return true;
  }
  switch (opcode) {
    case dvrsetting::kOpPing:
      Log("ping");
      return true;
    case dvrsetting::kOpConfig: {
      const auto block = dvr_.Block();
      Log("configuration: " + std::to_string(block.size()) + " bytes");
      return Reply(opcode, 0, block);
    }
    case dvrsetting::kOpVersion:
      Log("version");
      return Reply(opcode, 0, dvrsetting::EncodeVersionRecord(dvr_.Setup().version));
    case dvrsetting::kOpDiskInfo:
      Log("disk information");
      return Reply(opcode, 0, dvrsetting::EncodeDiskRecord(dvr_.Setup().disks));
    case dvrsetting::kOpDisconnect:
      Log("disconnect");
      // A disconnect request ends the connection without a reply.
      return false;
    default:
      if (dvrsetting::IsUploadOpcode(opcode)) return HandleUpload(opcode, packet.payload);
      Log("unknown request ignored: " + OpcodeText(opcode));
      return true;
  }
}

bool SettingSession::HandleLogin(std::span<const std::uint8_t> payload) {
  // The text runs up to the first zero byte. The user is the part before the first space and is
  // used only in the log line.
  const auto end = std::find(payload.begin(), payload.end(), std::uint8_t(0));
  const std::string text(payload.begin(), end);
  const std::string user = text.substr(0, text.find(' '));
  const SimConfig& config = state_.Config();
  // Accepted only when refuseLogin is off, the payload has exactly the log-in size, a user id is
  // configured, and the text equals the user id, one space and the password. An empty user id
  // therefore refuses everything.
  loggedIn_ = !dvr_.Setup().refuseLogin && payload.size() == dvrsetting::kLoginPayloadSize &&
              !config.userId.empty() && text == config.userId + " " + config.password;
  Log("log-in as " + user + " (password withheld): " + (loggedIn_ ? "accepted" : "refused"));
  // The reply's opcode is the accepted or refused code, and a fault plan naming that opcode
  // reshapes this answer too.
  return Reply(loggedIn_ ? dvrsetting::kOpLoginAccepted : dvrsetting::kOpLoginRefused, 0, {});
}

bool SettingSession::HandleUpload(std::uint16_t opcode, std::span<const std::uint8_t> section) {
  const SettingFaultPlan fault = dvr_.Fault();
  // The packet was already journaled by Run; under this fault it is neither applied nor answered,
  // and the connection stays open.
  if (fault.mode == SettingFault::NeverAcknowledge && Hits(fault, opcode)) {
    Log("upload of section " + std::to_string(opcode) + " left unanswered (fault)");
    return true;
  }
  std::uint8_t result = dvr_.UploadResult();
  // A configured nonzero result is sent without applying anything. With result 0, a size mismatch
  // becomes result 1 and the block is left unchanged.
  if (result == 0 && !dvr_.ApplyUpload(opcode, section)) result = kUploadWrongSize;
  Log("upload of section " + std::to_string(opcode) + ", " + std::to_string(section.size()) + " bytes: result " +
      std::to_string(result) + (result == 0 ? " (applied)" : " (not applied)"));
  return Reply(opcode, result, {});
}

bool SettingSession::Reply(std::uint16_t opcode, std::uint8_t result, std::span<const std::uint8_t> payload) {
  // Once stalled, every later reply is dropped, while requests are still read and journaled.
  if (stalled_) {
    Log("stalled: no reply to " + OpcodeText(opcode));
    return true;
  }
  const QV_SPACKET_HEADER header{std::uint32_t(payload.size()), opcode, 0, result};
  const SettingFaultPlan fault = dvr_.Fault();
  // NeverAcknowledge is skipped here because it acts only in HandleUpload; any other hitting mode
  // reshapes this reply.
  if (Hits(fault, opcode) && fault.mode != SettingFault::NeverAcknowledge)
    return SendFaulty(fault.mode, header, payload);
  const auto head = dvrsetting::EncodeHeader(header);
  return SendRaw(head) && SendRaw(payload);
}

bool SettingSession::SendFaulty(SettingFault fault, QV_SPACKET_HEADER header, std::span<const std::uint8_t> payload) {
  switch (fault) {
    case SettingFault::OneByteWrites: {
      Log("fault: reply in one-byte writes");
      // Header and payload are joined into one buffer, then sent byte by byte. With TCP_NODELAY
      // set, each byte leaves as its own segment.
      std::vector<std::uint8_t> packet(dvrsetting::kHeaderSize);
      const auto head = dvrsetting::EncodeHeader(header);
      std::copy(head.begin(), head.end(), packet.begin());
      packet.insert(packet.end(), payload.begin(), payload.end());
      for (std::size_t i = 0; i < packet.size(); ++i)
        if (!SendRaw(std::span(packet).subspan(i, 1))) return false;
      return true;
    }
    case SettingFault::OversizeHeader:
      Log("fault: header announcing " + std::to_string(dvrsetting::kMaxPayload + 1) + " bytes");
      // Only the header goes out, announcing one byte past kMaxPayload, and no payload follows it.
      header.size = dvrsetting::kMaxPayload + 1;
      return SendRaw(dvrsetting::EncodeHeader(header));
    case SettingFault::BadOpcode:
      Log("fault: reply with " + OpcodeText(dvrsetting::kMaxOpcode + 1));
      header.opcode = dvrsetting::kMaxOpcode + 1;
      return SendRaw(dvrsetting::EncodeHeader(header)) && SendRaw(payload);
    case SettingFault::BadSubCode:
      Log("fault: reply with second code " + std::to_string(dvrsetting::kMaxSubCode + 1));
      header.subCode = dvrsetting::kMaxSubCode + 1;
      return SendRaw(dvrsetting::EncodeHeader(header)) && SendRaw(payload);
    case SettingFault::ShortBlock:
      // Only configuration replies longer than the cut are shortened; a 5000-byte block goes out
      // as 4900 bytes under a header saying 4900. Other replies are sent whole.
      if (header.opcode == dvrsetting::kOpConfig && payload.size() > kShortBlockCut) {
        Log("fault: configuration block " + std::to_string(kShortBlockCut) + " bytes short");
        payload = payload.first(payload.size() - kShortBlockCut);
        header.size = std::uint32_t(payload.size());
      }
      return SendRaw(dvrsetting::EncodeHeader(header)) && SendRaw(payload);
    case SettingFault::CloseMidPayload: {
      const auto head = dvrsetting::EncodeHeader(header);
      // With no payload, half of the header is sent. Both branches return false, so the connection
      // closes after the partial reply.
      if (payload.empty()) {
        Log("fault: closing after half a header");
        SendRaw(std::span(head).first(dvrsetting::kHeaderSize / 2));
      } else {
        Log("fault: closing after " + std::to_string(payload.size() / 2) + " of " + std::to_string(payload.size()) +
            " payload bytes");
        if (SendRaw(head)) SendRaw(payload.first(payload.size() / 2));
      }
      return false;
    }
    case SettingFault::StallMidPayload: {
      // stalled_ is set before sending, so later replies are dropped even if this send fails.
      stalled_ = true;
      const auto head = dvrsetting::EncodeHeader(header);
      if (payload.empty()) {
        Log("fault: half a header, then silence");
        return SendRaw(std::span(head).first(dvrsetting::kHeaderSize / 2));
      }
      Log("fault: " + std::to_string(payload.size() / 2) + " of " + std::to_string(payload.size()) +
          " payload bytes, then silence");
      return SendRaw(head) && SendRaw(payload.first(payload.size() / 2));
    }
    case SettingFault::Trickle: {
      // The gap is read from the current plan, not from the mode that was passed in.
      const auto gap = dvr_.Fault().trickleGap;
      Log("fault: reply trickled one byte per " + std::to_string(gap.count()) + " ms");
      if (!SendTrickled(socket_.Get(), dvrsetting::EncodeHeader(header), gap) ||
          !SendTrickled(socket_.Get(), payload, gap))
        Log("trickle ended by the connection's end");
      return true;  // what the client sent before it went is still read
    }
    case SettingFault::None:
    case SettingFault::NeverAcknowledge:
      break;
  }
  // None and NeverAcknowledge fall through to an ordinary header and payload.
  return SendRaw(dvrsetting::EncodeHeader(header)) && SendRaw(payload);
}

bool SettingSession::SendRaw(std::span<const std::uint8_t> bytes) { return SendAll(socket_.Get(), bytes); }

}  // namespace dvrsim
