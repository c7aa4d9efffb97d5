/*
 * Assembles packets in two phases. First a 32-byte header is gathered into a fixed array. Then the
 * payload is appended up to the announced size, and Take hands it over and returns to the header
 * phase.
 */
#include "setting_reply_reader.h"

#include <algorithm>
#include <utility>

namespace dvrsetting {

std::size_t SettingReplyReader::Wanted() const {
  if (failed_) return 0;
  if (!haveHeader_) return kHeaderSize - headerFill_;
  return header_.size - payload_.size();
}

std::size_t SettingReplyReader::Feed(std::span<const std::uint8_t> bytes) {
  // Clamping to Wanted leaves the next packet's bytes with the caller. A header with size 0 makes
  // Wanted 0 at once, and Take returns it with an empty payload.
  const std::size_t taken = std::min(bytes.size(), Wanted());
  bytes = bytes.first(taken);
  if (!haveHeader_) {
    std::copy(bytes.begin(), bytes.end(), headerBytes_.begin() + std::ptrdiff_t(headerFill_));
    headerFill_ += bytes.size();
    if (headerFill_ < kHeaderSize) return taken;
    header_ = ParseHeader(headerBytes_);
    haveHeader_ = true;
    headerFill_ = 0;
    if (!header_.IsValid()) {
      failed_ = true;
      return taken;
    }
    payload_.clear();
    payload_.reserve(header_.size);  // bounded by kMaxPayload above
    return taken;
  }
  payload_.insert(payload_.end(), bytes.begin(), bytes.end());
  return taken;
}

std::optional<SettingPacket> SettingReplyReader::Take() {
  if (failed_ || !haveHeader_ || payload_.size() < header_.size) return std::nullopt;
  haveHeader_ = false;
  return SettingPacket{header_, std::exchange(payload_, {})};
}

}  // namespace dvrsetting
