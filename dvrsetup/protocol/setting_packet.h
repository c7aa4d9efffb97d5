#pragma once
// Packets of the DVR-setting connection (the DVR's command port + 1): a
// 32-byte little-endian header, then the payload. The opcodes, the bounds a
// received header must keep and the log-in payload are defined here for both
// sides, the client and the DVR simulator.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace dvrsetting {

inline constexpr std::size_t kHeaderSize = 32;

// A received header is bad when it announces more than the largest
// configuration block, an opcode past 175 or a second code past 10; the
// stream cannot be followed after one.
inline constexpr std::uint32_t kMaxPayload = 12748;
inline constexpr std::uint16_t kMaxOpcode = 175;
inline constexpr std::uint16_t kMaxSubCode = 10;

enum Opcode : std::uint16_t {
  kOpLoginAccepted = 0,  // DVR: must be the first packet it sends
  kOpPing = 7,
  kOpLogin = 32,         // client: 32-byte payload "uid pwd"
  kOpDisconnect = 33,    // either side: the session ends
  kOpConfig = 34,        // request, and the configuration block in reply
  kOpLoginRefused = 36,  // what the simulator answers a refused log-in with
  kOpVersion = 37,       // request, and the 84-byte version record in reply
  kOpDiskInfo = 39,      // request, and the 324-byte disk record in reply
  kOpFirstUpload = 100,  // upload of section 100 + k, acknowledged with the same code
  kOpLastUpload = 125,
};

inline constexpr bool IsUploadOpcode(int opcode) { return opcode >= kOpFirstUpload && opcode <= kOpLastUpload; }

}  // namespace dvrsetting

// The header's fields (bytes 12-31 are reserved, zero when sent, never read).
struct QV_SPACKET_HEADER {
  std::uint32_t size = 0;     // payload bytes after the header
  std::uint16_t opcode = 0;
  std::uint16_t subCode = 0;  // 0 in every packet the client sends
  std::uint32_t result = 0;   // acknowledgements: the low byte is the result code

  std::uint8_t ResultCode() const { return std::uint8_t(result & 0xFF); }
  // Within the bounds above.
  bool IsValid() const;
};

namespace dvrsetting {

// Reads the first 32 bytes; the caller gives at least that many.
QV_SPACKET_HEADER ParseHeader(std::span<const std::uint8_t, kHeaderSize> bytes);
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const QV_SPACKET_HEADER& header);

// The log-in payload: "uid pwd" with its terminating zero at the start of 32
// zero bytes, so the text has room for 31 bytes (UTF-8).
inline constexpr std::size_t kLoginPayloadSize = 32;
enum class LoginTextError {
  TooLong,       // "uid pwd" needs more than 31 bytes; it is never cut
  NotSendable,   // empty user ID, or a blank or control character in either
};
using LoginPayload = std::array<std::uint8_t, kLoginPayloadSize>;
std::variant<LoginPayload, LoginTextError> MakeLoginPayload(std::string_view userId, std::string_view password);

}  // namespace dvrsetting
