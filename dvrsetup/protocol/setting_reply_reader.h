#pragma once
// Cuts a byte stream of the setting connection into packets. Bytes go in as
// they arrive, in pieces of any size; whole packets come out. The reader
// never holds more than one packet (at most 32 + kMaxPayload bytes): it asks
// for exactly the bytes the next step needs, so a caller that reads no more
// than Wanted() leaves the rest in the socket.
//
//   while (reader.Wanted() > 0 && socket has bytes) {
//     reader.Feed(read up to reader.Wanted() bytes);
//     if (reader.Failed()) ... the stream is lost: end the session
//     if (auto packet = reader.Take()) ... one whole packet
//   }
//
// A header outside the bounds of QV_SPACKET_HEADER::IsValid fails the reader
// for good: nothing after it can be trusted.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "setting_packet.h"

namespace dvrsetting {

struct SettingPacket {
  QV_SPACKET_HEADER header;
  std::vector<std::uint8_t> payload;  // exactly header.size bytes
};

class SettingReplyReader {
 public:
  // Bytes the next step still needs: the rest of a header or of a payload;
  // 0 while a whole packet waits to be taken, and once the reader failed.
  std::size_t Wanted() const;
  // Takes at most Wanted() bytes and returns how many it took.
  std::size_t Feed(std::span<const std::uint8_t> bytes);
  // The packet that is complete, if any; the reader then starts on the next.
  std::optional<SettingPacket> Take();

  bool Failed() const { return failed_; }
  // The header that failed the reader.
  const QV_SPACKET_HEADER& BadHeader() const { return header_; }
  // True while part of a packet has arrived (a connection ending now cuts it).
  bool InPacket() const { return headerFill_ > 0 || haveHeader_; }

 private:
  std::array<std::uint8_t, kHeaderSize> headerBytes_{};
  std::size_t headerFill_ = 0;
  bool haveHeader_ = false;
  QV_SPACKET_HEADER header_;
  std::vector<std::uint8_t> payload_;
  bool failed_ = false;
};

}  // namespace dvrsetting
