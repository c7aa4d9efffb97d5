// karv_dbgen <out.db> <script.sql>...: builds a SQLite database from SQL
// scripts, run in the order given. The database is built beside the target
// and renamed over it only when every script ran, so a failed run never leaves
// a half-built file behind.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "sql_database.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return !in.bad();
}

// Runs the scripts into a new database at file; false (with a message) on failure.
bool Build(const fs::path& file, const std::vector<fs::path>& scripts) {
  auto db = SqlDatabase::CreateNew(file);
  if (!db) {
    std::fprintf(stderr, "karv_dbgen: cannot create %s\n", file.c_str());
    return false;
  }
  fs::path current = file;  // what the error message names
  try {
    // The file is renamed into place only when complete, so it needs no journal.
    db->ExecScript("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    for (const fs::path& script : scripts) {
      std::string sql;
      if (!ReadFile(script, sql)) {
        std::fprintf(stderr, "karv_dbgen: cannot read %s\n", script.c_str());
        return false;
      }
      current = script;
      db->ExecScript(sql);
    }
  } catch (const SqlError& e) {
    std::fprintf(stderr, "karv_dbgen: %s: %s\n", current.c_str(), e.what());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <out.db> <script.sql>...\n", argv[0]);
    return 2;
  }
  const fs::path target = argv[1];
  const std::vector<fs::path> scripts(argv + 2, argv + argc);
  fs::path partial = target;
  partial += ".partial";

  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  fs::remove(partial, ec);  // left over from an interrupted run
  if (!Build(partial, scripts)) {
    fs::remove(partial, ec);
    return 1;
  }
  fs::rename(partial, target, ec);
  if (ec) {
    std::fprintf(stderr, "karv_dbgen: cannot replace %s: %s\n", target.c_str(),
                 ec.message().c_str());
    fs::remove(partial, ec);
    return 1;
  }
  return 0;
}
