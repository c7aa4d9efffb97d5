#pragma once
// Private-profile (.ini/.inf) files: "[section]" lines, "key=value" lines and
// ";" comments. Section and key names compare without regard to ASCII letter
// case and are trimmed, as values are. A write creates the file, the section
// or the key as needed and changes no byte of any other line: the file is
// handled as bytes, so text in any encoding on other lines survives. Names
// and values are read and written as UTF-8.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <filesystem>

namespace profile {

// Longest value read or written, in UTF-8 bytes after trimming: room for
// any path the system takes. Settings hold paths, names and numbers, and a
// longer value is never cut (a cut path is another path): it reads as missing.
inline constexpr qsizetype kMaxValueBytes = 4096;

// The value of key in section, or fallback when the file, section or key is
// missing or the value is longer than kMaxValueBytes (then *tooLong is set,
// when given, so the caller can tell the operator).
QString Read(const std::filesystem::path& file, const QString& section, const QString& key,
             const QString& fallback = {}, bool* tooLong = nullptr);

// Sets key in section to value. Returns false, leaving the file as it was,
// when the file cannot be read or written, or when the names or the value
// could not be read back: a line break anywhere, an empty section or key, a
// section holding "]", a key holding "=" or starting with "[" or ";", a
// value longer than kMaxValueBytes.
bool Write(const std::filesystem::path& file, const QString& section, const QString& key,
           const QString& value);

// A file read once, for looking up many keys (Read reads the file each time).
class Snapshot {
 public:
  explicit Snapshot(const std::filesystem::path& file);
  // As profile::Read, from the file as it was when the snapshot was taken.
  QString Read(const QString& section, const QString& key, const QString& fallback = {},
               bool* tooLong = nullptr) const;

 private:
  QHash<QByteArray, QByteArray> values_;  // folded "section\nkey" -> first value in the file
  QSet<QByteArray> tooLong_;              // keys whose first value is longer than kMaxValueBytes
};

}  // namespace profile
