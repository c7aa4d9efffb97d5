// karv_langgen <texts.tsv> <out.db>: builds the language database of the
// program folder from the text table. Tables, as the translation service
// reads them:
//   Code(Code)                      one row per language, its number in decimal
//   Date_091028(Code, 1033, <id>..) one row per text, in table order
// Texts go in only as bound parameters. The database is written beside the
// target and renamed over it, so a failed run leaves no half-built file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "lang_table.h"
#include "sql_database.h"

namespace fs = std::filesystem;

namespace {

std::string ColumnName(int language) { return "\"" + std::to_string(language) + "\""; }

void WriteDatabase(const LangTable& table, SqlDatabase& db) {
  std::string columns = "Code TEXT NOT NULL";
  std::string names = "Code";
  std::string marks = "?";
  for (int language : table.languages) {
    columns += ", " + ColumnName(language) + " TEXT";
    names += ", " + ColumnName(language);
    marks += ", ?";
  }
  db.ExecScript("CREATE TABLE Code (Code TEXT NOT NULL PRIMARY KEY);"
                "CREATE TABLE Date_091028 (" + columns + ");");
  db.Transaction([&] {
    for (int language : table.languages) {
      db.Exec("INSERT INTO Code (Code) VALUES (?)", {QString::number(language)});
    }
    const std::string insert = "INSERT INTO Date_091028 (" + names + ") VALUES (" + marks + ")";
    for (const auto& row : table.rows) {
      std::vector<SqlValue> values{row.front()};  // the key
      values.insert(values.end(), row.begin(), row.end());
      db.Exec(insert, values);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: karv_langgen <texts.tsv> <out.db>\n");
    return 2;
  }
  const fs::path source = argv[1];
  const fs::path target = argv[2];
  const fs::path temp = target.string() + ".tmp";
  try {
    const LangTable table = ReadLangTable(source);
    fs::remove(temp);
    {
      auto db = SqlDatabase::CreateNew(temp);
      if (!db) throw LangTableError("cannot create " + temp.string());
      WriteDatabase(table, *db);
    }
    fs::rename(temp, target);
    std::printf("%s: %zu texts, %zu languages\n", target.string().c_str(), table.rows.size(),
                table.languages.size());
    return 0;
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(temp, ec);
    std::fprintf(stderr, "karv_langgen: %s\n", e.what());
    return 1;
  }
}
