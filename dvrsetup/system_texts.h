#pragma once
// What the System page shows of the version record and the disk information
// record. Labels are translated by the caller.
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace system_texts {

// "<name> v<major>.<minor>.<build>, <note>"; empty for a record of the wrong size.
QString VersionText(std::span<const std::uint8_t> version);

struct DiskRow {
  QString id;           // "HDD %d"
  QString space;        // "%0.2f GByte"
  QString temperature;  // "%d %s", or "--- %s" from 100 degrees on
  QString smart;        // good or bad
};

// The labels the rows use, translated by the caller.
struct DiskLabels {
  QString hdd;   // "HDD %d"
  QString unit;  // "T"
  QString good;
  QString bad;
};

// A row for each of the three disks whose size is not 0; nothing is empty.
std::vector<std::pair<int, DiskRow>> DiskRows(std::span<const std::uint8_t> disks, const DiskLabels& labels);

}  // namespace system_texts
