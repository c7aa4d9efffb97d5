#include "profile_file.h"

#include <QFile>
#include <QSaveFile>
#include <mutex>
#include <optional>
#include <vector>

namespace profile {
namespace {

// Writers in one process take turns, so two read-modify-write cycles never interleave.
std::mutex g_writeMutex;

// One line as the file holds it: its bytes and its line break ("\r\n", "\n",
// or nothing on a last line that has none).
struct Line {
  QByteArray text;
  QByteArray end;
};

// The file's lines; nullopt when it exists but cannot be read.
std::optional<std::vector<Line>> ReadLines(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) {
    if (f.exists()) return std::nullopt;
    return std::vector<Line>{};
  }
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  std::vector<Line> lines;
  for (qsizetype start = 0; start < bytes.size();) {
    const qsizetype lf = bytes.indexOf('\n', start);
    if (lf < 0) {
      lines.push_back({bytes.mid(start), {}});
      break;
    }
    const bool crlf = lf > start && bytes[lf - 1] == '\r';
    lines.push_back({bytes.mid(start, lf - start - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
    start = lf + 1;
  }
  return lines;
}

// The section name of a "[name]" line.
std::optional<QByteArray> SectionOf(const QByteArray& line) {
  const QByteArray t = line.trimmed();
  if (!t.startsWith('[')) return std::nullopt;
  const qsizetype end = t.indexOf(']');
  if (end < 0) return std::nullopt;
  return t.mid(1, end - 1).trimmed();
}

struct KeyLine {
  QByteArray key;
  QByteArray value;
};

std::optional<KeyLine> KeyOf(const QByteArray& line) {
  const QByteArray t = line.trimmed();
  if (t.isEmpty() || t.startsWith(';')) return std::nullopt;
  const qsizetype eq = t.indexOf('=');
  if (eq <= 0) return std::nullopt;
  return KeyLine{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

QByteArray Folded(QByteArray name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return name;
}

bool Same(const QByteArray& a, const QByteArray& b) { return a.size() == b.size() && Folded(a) == Folded(b); }

// A name as the file stores it.
QByteArray NameBytes(const QString& name) { return name.toUtf8().trimmed(); }

bool HasLineBreak(const QString& text) { return text.contains('\r') || text.contains('\n'); }

// Whether a line written with these names reads back as the same section and key.
bool Storable(const QByteArray& section, const QByteArray& key) {
  if (section.isEmpty() || section.contains(']')) return false;
  return !key.isEmpty() && !key.contains('=') && !key.startsWith('[') && !key.startsWith(';');
}

// The file's own line break for added lines; CRLF for a new file.
QByteArray LineBreakOf(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    if (!line.end.isEmpty()) return line.end;
  }
  return "\r\n";
}

QByteArray LookupKey(const QByteArray& section, const QByteArray& key) {
  return Folded(section) + '\n' + Folded(key);
}

}  // namespace

Snapshot::Snapshot(const std::filesystem::path& file) {
  std::optional<QByteArray> section;  // keys before the first section belong to none
  for (const Line& line : ReadLines(file).value_or(std::vector<Line>{})) {
    if (auto name = SectionOf(line.text)) {
      section = std::move(name);
      continue;
    }
    if (!section) continue;
    if (auto kv = KeyOf(line.text)) {
      const QByteArray lookup = LookupKey(*section, kv->key);
      if (values_.contains(lookup) || tooLong_.contains(lookup)) continue;
      if (kv->value.size() > kMaxValueBytes) {
        tooLong_.insert(lookup);
      } else {
        values_.insert(lookup, kv->value);
      }
    }
  }
}

QString Snapshot::Read(const QString& section, const QString& key, const QString& fallback, bool* tooLong) const {
  if (tooLong) *tooLong = false;
  if (HasLineBreak(section) || HasLineBreak(key)) return fallback;  // no line of a file holds one
  const QByteArray lookup = LookupKey(NameBytes(section), NameBytes(key));
  if (tooLong && tooLong_.contains(lookup)) *tooLong = true;
  const auto found = values_.constFind(lookup);
  return found == values_.cend() ? fallback : QString::fromUtf8(*found);
}

QString Read(const std::filesystem::path& file, const QString& section, const QString& key,
             const QString& fallback, bool* tooLong) {
  return Snapshot(file).Read(section, key, fallback, tooLong);
}

bool Write(const std::filesystem::path& file, const QString& section, const QString& key,
           const QString& value) {
  // A line break would write extra lines or sections into the file.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  const QByteArray sectionName = NameBytes(section);
  const QByteArray keyName = NameBytes(key);
  if (!Storable(sectionName, keyName)) return false;
  const QByteArray valueBytes = value.toUtf8();
  if (valueBytes.size() > kMaxValueBytes) return false;  // it would read as missing
  const QByteArray entry = keyName + '=' + valueBytes;

  std::lock_guard lock(g_writeMutex);
  auto existing = ReadLines(file);
  if (!existing) return false;  // never replace a file we could not read
  std::vector<Line> lines = std::move(*existing);
  const QByteArray lineBreak = LineBreakOf(lines);

  std::size_t sectionLine = lines.size();  // the header of the section, when present
  std::size_t insertAt = 0;                // after the last non-blank line of the section
  bool inSection = false;
  bool written = false;
  for (std::size_t i = 0; i < lines.size() && !written; ++i) {
    if (auto name = SectionOf(lines[i].text)) {
      if (inSection) break;
      inSection = Same(*name, sectionName);
      if (inSection) sectionLine = insertAt = i;
      continue;
    }
    if (!inSection) continue;
    if (!lines[i].text.trimmed().isEmpty()) insertAt = i;
    if (auto kv = KeyOf(lines[i].text); kv && Same(kv->key, keyName)) {
      lines[i].text = entry;  // its line break stays
      written = true;
    }
  }
  if (!written) {
    std::vector<Line> added{{entry, lineBreak}};
    std::size_t at = insertAt + 1;
    if (sectionLine == lines.size()) {
      added.insert(added.begin(), Line{'[' + sectionName + ']', lineBreak});
      at = lines.size();
    }
    // A last line without a line break gets one before lines follow it.
    if (at > 0 && lines[at - 1].end.isEmpty()) lines[at - 1].end = lineBreak;
    lines.insert(lines.begin() + std::ptrdiff_t(at), added.begin(), added.end());
  }

  QByteArray bytes;
  for (const Line& line : lines) bytes += line.text + line.end;
  QSaveFile out(QString::fromStdString(file.string()));
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(bytes) != bytes.size()) return false;
  return out.commit();
}

}  // namespace profile
