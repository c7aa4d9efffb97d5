#include "profile_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <mutex>
#include <optional>

namespace profile {
namespace {

// Writers in one process take turns, so two read-modify-write cycles never interleave.
std::mutex g_writeMutex;

// The file's lines; nullopt when it exists but cannot be read.
std::optional<QStringList> ReadLines(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) {
    if (f.exists()) return std::nullopt;
    return QStringList{};
  }
  QString text = QString::fromUtf8(f.readAll());
  text.replace("\r\n", "\n");
  QStringList lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The section name of a "[name]" line.
std::optional<QString> SectionOf(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith('[')) return std::nullopt;
  const int end = t.indexOf(']');
  if (end < 0) return std::nullopt;
  return t.mid(1, end - 1).trimmed();
}

struct KeyLine {
  QString key;
  QString value;
};

std::optional<KeyLine> KeyOf(const QString& line) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(';')) return std::nullopt;
  const int eq = t.indexOf('=');
  if (eq <= 0) return std::nullopt;
  return KeyLine{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

QString Read(const std::filesystem::path& file, const QString& section, const QString& key,
             const QString& fallback) {
  bool inSection = false;
  for (const QString& line : ReadLines(file).value_or(QStringList{})) {
    if (auto name = SectionOf(line)) {
      inSection = Same(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (auto kv = KeyOf(line); kv && Same(kv->key, key)) return kv->value;
  }
  return fallback;
}

bool Write(const std::filesystem::path& file, const QString& section, const QString& key,
           const QString& value) {
  // A line break would write extra lines or sections into the file.
  for (const QString* text : {&section, &key, &value}) {
    if (text->contains('\r') || text->contains('\n')) return false;
  }
  std::lock_guard lock(g_writeMutex);
  auto existing = ReadLines(file);
  if (!existing) return false;  // never replace a file we could not read
  QStringList lines = std::move(*existing);
  const QString entry = key + "=" + value;

  int sectionLine = -1;  // the header of the section, when present
  int insertAt = -1;     // after the last non-blank line of the section
  bool inSection = false;
  bool written = false;
  for (int i = 0; i < lines.size() && !written; ++i) {
    if (auto name = SectionOf(lines[i])) {
      if (inSection) break;
      inSection = Same(*name, section);
      if (inSection) sectionLine = insertAt = i;
      continue;
    }
    if (!inSection) continue;
    if (!lines[i].trimmed().isEmpty()) insertAt = i;
    if (auto kv = KeyOf(lines[i]); kv && Same(kv->key, key)) {
      lines[i] = entry;
      written = true;
    }
  }
  if (!written) {
    if (sectionLine < 0) {
      lines << "[" + section + "]" << entry;
    } else {
      lines.insert(insertAt + 1, entry);
    }
  }

  QSaveFile out(QString::fromStdString(file.string()));
  if (!out.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = (lines.join("\r\n") + "\r\n").toUtf8();
  if (out.write(bytes) != bytes.size()) return false;
  return out.commit();
}

}  // namespace profile
