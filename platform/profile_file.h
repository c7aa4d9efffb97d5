#pragma once
// Private-profile (.ini/.inf) files: "[section]" lines, "key=value" lines and
// ";" comments. Section and key names compare without regard to letter case,
// values are trimmed. A write creates the file, the section or the key as
// needed and keeps every other line exactly as it was.
#include <QString>
#include <filesystem>

namespace profile {

// The value of key in section, or fallback when the file, section or key is missing.
QString Read(const std::filesystem::path& file, const QString& section, const QString& key,
             const QString& fallback = {});

// Sets key in section to value. Returns false when the file cannot be read or
// written, or when a name or the value holds a line break.
bool Write(const std::filesystem::path& file, const QString& section, const QString& key,
           const QString& value);

}  // namespace profile
