/*
 * Converts packet headers and the log-in payload to and from their wire bytes, and checks a
 * received header against the protocol's bounds.
 */
#include "setting_packet.h"

#include <algorithm>

#include "wire_bytes.h"

bool QV_SPACKET_HEADER::IsValid() const {
  return size <= dvrsetting::kMaxPayload && opcode <= dvrsetting::kMaxOpcode && subCode <= dvrsetting::kMaxSubCode;
}

namespace dvrsetting {
namespace {

// The DVR splits "uid pwd" at the blank, so neither part may hold one.
bool IsLoginWord(std::string_view word) {
  // The cast lets bytes 0x80 and up (UTF-8 multibyte sequences) pass even where char is signed.
  // Blanks, control bytes and DEL fail.
  return std::none_of(word.begin(), word.end(), [](char c) { return std::uint8_t(c) <= 0x20 || c == 0x7F; });
}

}  // namespace

QV_SPACKET_HEADER ParseHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
  QV_SPACKET_HEADER header;
  header.size = dvrproto::ReadLe32(bytes, 0);
  header.opcode = dvrproto::ReadLe16(bytes, 4);
  header.subCode = dvrproto::ReadLe16(bytes, 6);
  header.result = dvrproto::ReadLe32(bytes, 8);
  return header;
}

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const QV_SPACKET_HEADER& header) {
  // Zero-filled, so the reserved bytes 12-31 go out as zero.
  std::array<std::uint8_t, kHeaderSize> bytes{};
  dvrproto::WriteLe32(bytes, 0, header.size);
  dvrproto::WriteLe16(bytes, 4, header.opcode);
  dvrproto::WriteLe16(bytes, 6, header.subCode);
  dvrproto::WriteLe32(bytes, 8, header.result);
  return bytes;
}

std::variant<LoginPayload, LoginTextError> MakeLoginPayload(std::string_view userId, std::string_view password) {
  if (userId.empty() || !IsLoginWord(userId) || !IsLoginWord(password)) return LoginTextError::NotSendable;
  // Counts the blank and the terminating zero: a 10-byte ID and a 20-byte password need exactly 32
  // and fit. An empty password passes and leaves a trailing blank.
  if (userId.size() + 1 + password.size() + 1 > kLoginPayloadSize) return LoginTextError::TooLong;
  LoginPayload payload{};
  auto out = std::copy(userId.begin(), userId.end(), payload.begin());
  *out++ = ' ';
  std::copy(password.begin(), password.end(), out);
  return payload;
}

}  // namespace dvrsetting
