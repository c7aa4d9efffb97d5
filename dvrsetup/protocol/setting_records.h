#pragma once
// The two small replies of the setting connection besides the configuration
// block: the version record (opcode 37, 84 bytes) and the disk information
// record (opcode 39, 324 bytes). A record of another size is no record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dvrsetting {

inline constexpr std::size_t kVersionRecordSize = 84;
inline constexpr std::size_t kVersionNoteRoom = 16;  // text at +4
inline constexpr std::size_t kVersionNameRoom = 64;  // text at +20

// Shown as "<name> v<major>.<minor>.<build>, <note>".
struct VersionRecord {
  std::int8_t major = 0;  // +1
  std::int8_t minor = 0;  // +2
  std::int8_t build = 0;  // +3
  std::string note;       // +4
  std::string name;       // +20
};
std::optional<VersionRecord> ParseVersionRecord(std::span<const std::uint8_t> record);
// Texts longer than their rooms are cut (the simulator's own records only).
std::array<std::uint8_t, kVersionRecordSize> EncodeVersionRecord(const VersionRecord& version);

inline constexpr std::size_t kDiskRecordSize = 324;
inline constexpr int kDisks = 3;

struct DiskInfo {
  std::int32_t temperature = 0;  // degrees
  std::int32_t smart = 0;        // S.M.A.R.T. state: 0 good, otherwise bad
  std::uint32_t sizeKb = 0;      // 0: no disk
};
using DiskTable = std::array<DiskInfo, kDisks>;  // disks 1-3
std::optional<DiskTable> ParseDiskRecord(std::span<const std::uint8_t> record);
std::array<std::uint8_t, kDiskRecordSize> EncodeDiskRecord(const DiskTable& disks);

}  // namespace dvrsetting
