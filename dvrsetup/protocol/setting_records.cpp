/*
 * Encodes and parses the version and disk records at fixed byte offsets, and checks the exact
 * record size before any read. Encoders start from a zeroed array, so byte 0 and every byte no
 * field names go out as zero. Parsers ignore those bytes.
 */
#include "setting_records.h"

#include <algorithm>

#include "config_fields.h"
#include "wire_bytes.h"

namespace dvrsetting {
namespace {

constexpr std::size_t kMajorAt = 1;
constexpr std::size_t kMinorAt = 2;
constexpr std::size_t kBuildAt = 3;
constexpr std::size_t kNoteAt = 4;
constexpr std::size_t kNameAt = 20;

// Disk n (1-3) has its three int32 fields at 244 + 16 n.
constexpr std::size_t kDiskBase = 244;
constexpr std::size_t kDiskStride = 16;

// The index is 0-based, so disk 1 sits at 260, disk 2 at 276 and disk 3 at 292. The last disk's
// three fields end at 304, inside the 324 bytes.
std::size_t DiskAt(int index) { return kDiskBase + kDiskStride * std::size_t(index + 1); }

void PutText(std::span<std::uint8_t> record, std::size_t at, std::size_t room, const std::string& text) {
  // Copies at most room - 1 bytes, so a long text is cut. The zeroed array keeps at least one zero
  // at the room's end for ReadText to stop at.
  std::copy_n(text.begin(), std::min(text.size(), room - 1), record.begin() + std::ptrdiff_t(at));
}

}  // namespace

std::optional<VersionRecord> ParseVersionRecord(std::span<const std::uint8_t> record) {
  if (record.size() != kVersionRecordSize) return std::nullopt;
  return VersionRecord{std::int8_t(record[kMajorAt]), std::int8_t(record[kMinorAt]), std::int8_t(record[kBuildAt]),
                       ReadText(record, kNoteAt, kVersionNoteRoom), ReadText(record, kNameAt, kVersionNameRoom)};
}

std::array<std::uint8_t, kVersionRecordSize> EncodeVersionRecord(const VersionRecord& version) {
  std::array<std::uint8_t, kVersionRecordSize> record{};
  record[kMajorAt] = std::uint8_t(version.major);
  record[kMinorAt] = std::uint8_t(version.minor);
  record[kBuildAt] = std::uint8_t(version.build);
  PutText(record, kNoteAt, kVersionNoteRoom, version.note);
  PutText(record, kNameAt, kVersionNameRoom, version.name);
  return record;
}

std::optional<DiskTable> ParseDiskRecord(std::span<const std::uint8_t> record) {
  if (record.size() != kDiskRecordSize) return std::nullopt;
  DiskTable disks;
  for (int i = 0; i < kDisks; ++i) {
    const std::size_t at = DiskAt(i);
    disks[std::size_t(i)] = {dvrproto::ReadLeI32(record, at), dvrproto::ReadLeI32(record, at + 4),
                             dvrproto::ReadLe32(record, at + 8)};
  }
  return disks;
}

std::array<std::uint8_t, kDiskRecordSize> EncodeDiskRecord(const DiskTable& disks) {
  std::array<std::uint8_t, kDiskRecordSize> record{};
  for (int i = 0; i < kDisks; ++i) {
    const std::size_t at = DiskAt(i);
    const DiskInfo& disk = disks[std::size_t(i)];
    // Signed fields are written as their 32-bit pattern. The parser reads these two with ReadLeI32
    // and the size with ReadLe32.
    dvrproto::WriteLe32(record, at, std::uint32_t(disk.temperature));
    dvrproto::WriteLe32(record, at + 4, std::uint32_t(disk.smart));
    dvrproto::WriteLe32(record, at + 8, disk.sizeKb);
  }
  return record;
}

}  // namespace dvrsetting
