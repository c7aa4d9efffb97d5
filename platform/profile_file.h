#pragma once
// Private-profile (.ini/.inf) files: "[section]" lines, "key=value" lines and
// ";" comments. Section and key names compare without regard to ASCII letter
// case and are trimmed, as values are. A write creates the file, the section
// or the key as needed and changes no byte of any other line: the file is
// handled as bytes, so text in any encoding on other lines survives. Names
// and values are read and written as UTF-8.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <filesystem>

namespace profile {

// The value of key in section, or fallback when the file, section or key is missing.
QString Read(const std::filesystem::path& file, const QString& section, const QString& key,
             const QString& fallback = {});

// Sets key in section to value. Returns false, leaving the file as it was,
// when the file cannot be read or written, or when the names or the value
// could not be read back: a line break anywhere, an empty section or key, a
// section holding "]", a key holding "=" or starting with "[" or ";".
bool Write(const std::filesystem::path& file, const QString& section, const QString& key,
           const QString& value);

// A file read once, for looking up many keys (Read reads the file each time).
class Snapshot {
 public:
  explicit Snapshot(const std::filesystem::path& file);
  // As profile::Read, from the file as it was when the snapshot was taken.
  QString Read(const QString& section, const QString& key, const QString& fallback = {}) const;

 private:
  QHash<QByteArray, QByteArray> values_;  // folded "section\nkey" -> first value in the file
};

}  // namespace profile
