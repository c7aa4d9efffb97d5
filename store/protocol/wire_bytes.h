#pragma once
// Fixed-width integers in DVR wire bytes. The DVR speaks little-endian except
// for the live packet length, so every field is read and written byte by byte
// instead of copying packed structs. Callers check the span size first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dvrproto {

inline std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const auto b = bytes.subspan(offset, 2);
  return std::uint16_t(b[0] | b[1] << 8);
}

inline std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const auto b = bytes.subspan(offset, 4);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}

inline std::int32_t ReadLeI32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::int32_t(ReadLe32(bytes, offset));
}

inline std::uint16_t ReadBe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const auto b = bytes.subspan(offset, 2);
  return std::uint16_t(b[0] << 8 | b[1]);
}

inline void WriteLe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  const auto b = bytes.subspan(offset, 2);
  b[0] = std::uint8_t(value);
  b[1] = std::uint8_t(value >> 8);
}

inline void WriteLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  const auto b = bytes.subspan(offset, 4);
  for (std::size_t i = 0; i < 4; ++i) b[i] = std::uint8_t(value >> (8 * i));
}

inline void WriteBe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  const auto b = bytes.subspan(offset, 2);
  b[0] = std::uint8_t(value >> 8);
  b[1] = std::uint8_t(value);
}

}  // namespace dvrproto
