/*
 * Parses the tab-separated text table: each line that is neither blank nor a comment is split on
 * tabs, the first becomes the list of language numbers and every later one a row of unescaped
 * cells checked against it. Its own checks and UnescapeCell's errors both reach the caller as
 * LangTableError prefixed with the file and line.
 */
#include "lang_table.h"

#include <QSet>
#include <fstream>
#include <string>

namespace {

constexpr int kEnglish = 1033;  // the key column's language

[[noreturn]] void Fail(const std::filesystem::path& file, int line, const std::string& what) {
  throw LangTableError(file.string() + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

QString UnescapeCell(const QString& cell) {
  QString out;
  out.reserve(cell.size());
  for (qsizetype i = 0; i < cell.size(); ++i) {
    if (cell[i] != u'\\') {
      out += cell[i];
      continue;
    }
    // A backslash closing the cell, as in "a\", has nothing to escape and fails.
    if (++i == cell.size()) throw LangTableError("a backslash ends the cell");
    switch (cell[i].unicode()) {
      case u't': out += u'\t'; break;
      case u'n': out += u'\n'; break;
      case u'\\': out += u'\\'; break;
      default: throw LangTableError(std::string("unknown escape \\") + cell[i].toLatin1());
    }
  }
  return out;
}

LangTable ReadLangTable(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LangTableError("cannot read " + file.string());

  LangTable table;
  QSet<QString> keys;
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // Dropping a trailing carriage return lets CRLF files parse like LF ones.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Blank and "#" lines are skipped even before the header, but lineNo still counts them so
    // errors name the file's own line.
    if (raw.empty() || raw.front() == '#') continue;
    const QStringList cells = QString::fromUtf8(raw).split(u'\t');

    // The first kept line fills languages: "1033\t1031" gives {1033, 1031}; any cell that is not a
    // positive number fails.
    if (table.languages.empty()) {  // the header line
      for (const QString& cell : cells) {
        bool ok = false;
        const int id = cell.toInt(&ok);
        if (!ok || id <= 0) Fail(file, lineNo, "header cells must be language numbers");
        table.languages.push_back(id);
      }
      if (table.languages.front() != kEnglish) Fail(file, lineNo, "the first column must be 1033");
      continue;
    }

    // A trailing tab adds an empty extra cell, so such a line fails here.
    if (std::size_t(cells.size()) != table.languages.size()) {
      Fail(file, lineNo, "expected " + std::to_string(table.languages.size()) + " cells, found " +
                             std::to_string(cells.size()));
    }
    std::vector<QString> row;
    for (qsizetype c = 0; c < cells.size(); ++c) {
      try {
        row.push_back(UnescapeCell(cells[c]));
      } catch (const LangTableError& e) {
        Fail(file, lineNo, e.what());
      }
      if (row.back().isEmpty()) {
        Fail(file, lineNo, "empty cell for language " + std::to_string(table.languages[c]));
      }
    }
    // Keys are compared after unescaping; the message quotes the raw line.
    if (keys.contains(row.front())) Fail(file, lineNo, "duplicate key: " + raw);
    keys.insert(row.front());
    table.rows.push_back(std::move(row));
  }
  // A file of only blanks and comments has no header; lineNo is then the last line read.
  if (table.languages.empty()) Fail(file, lineNo, "no header line");
  return table;
}
