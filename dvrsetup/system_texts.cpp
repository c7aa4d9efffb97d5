/*
 * Turns the raw version and disk records into the System page's texts. A record that does not
 * parse gives an empty text or no rows. Each disk row is formatted from the parsed size,
 * temperature and SMART value, using labels the caller has translated.
 */
#include "system_texts.h"

#include "setting_records.h"

namespace system_texts {

namespace {
// Sizes are stored in kilobytes: 2097152 KB shows as "2.00 GByte".
constexpr double kKiloBytesPerGByte = 1048576.0;
constexpr int kNoTemperature = 100;  // readings from here on are not shown
}  // namespace

QString VersionText(std::span<const std::uint8_t> record) {
  const auto v = dvrsetting::ParseVersionRecord(record);
  if (!v) return {};
  // One pass over the pattern: a DVR text holding "%2" is not substituted into.
  return QStringLiteral("%1 v%2.%3.%4, %5")
      .arg(QString::fromStdString(v->name), QString::number(v->major), QString::number(v->minor),
           QString::number(v->build), QString::fromStdString(v->note));
}

std::vector<std::pair<int, DiskRow>> DiskRows(std::span<const std::uint8_t> record, const DiskLabels& labels) {
  std::vector<std::pair<int, DiskRow>> rows;
  const auto disks = dvrsetting::ParseDiskRecord(record);
  if (!disks) return rows;
  for (int n = 1; n <= dvrsetting::kDisks; ++n) {
    const dvrsetting::DiskInfo& disk = (*disks)[std::size_t(n - 1)];
    // A disk whose size is 0 gets no row, so the numbers can skip. Each row keeps its disk number,
    // counted from 1.
    if (disk.sizeKb == 0) continue;
    DiskRow row;
    row.id = QString(labels.hdd).replace(QLatin1String("%d"), QString::number(n));
    row.space = QString::asprintf("%0.2f GByte", double(disk.sizeKb) / kKiloBytesPerGByte);
    // A reading of 45 with unit "T" shows "45 T"; 100 or more shows "--- T".
    row.temperature =
        (disk.temperature >= kNoTemperature ? QStringLiteral("---") : QString::number(disk.temperature)) + ' ' +
        labels.unit;
    // Any nonzero SMART value shows the bad label.
    row.smart = disk.smart != 0 ? labels.bad : labels.good;
    rows.emplace_back(n, row);
  }
  return rows;
}

}  // namespace system_texts
