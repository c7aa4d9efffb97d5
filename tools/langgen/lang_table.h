#pragma once
// The text table of the user interface (tools/lang/texts.tsv): a header line
// naming the language of each column, then one row per text whose first cell
// is the key, which is also the English (1033) text.
#include <QString>
#include <filesystem>
#include <stdexcept>
#include <vector>

struct LangTable {
  std::vector<int> languages;              // language number of each column, 1033 first
  std::vector<std::vector<QString>> rows;  // one cell per language, in file order
};

struct LangTableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Undoes the escapes \t, \n and \\ of a cell; throws on any other escape.
QString UnescapeCell(const QString& cell);

// Reads and checks the table: every row has a cell for each language, no
// cell is empty and no key appears twice. Throws LangTableError naming the line.
LangTable ReadLangTable(const std::filesystem::path& file);
