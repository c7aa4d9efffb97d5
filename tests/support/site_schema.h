#pragma once
// An empty site database, made from the schema the installer's template is
// generated from, for tests and benchmarks that start without an installer.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "sql_database.h"

inline std::string SiteSchema() {
  std::ifstream in(std::string(KARV_SOURCE_DIR) + "/tools/dbgen/schema.sql");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The database at file with every table in place; null when it can't be made.
inline std::unique_ptr<SqlDatabase> CreateSiteDatabase(const std::filesystem::path& file) {
  auto db = SqlDatabase::CreateNew(file);
  if (db) db->ExecScript(SiteSchema());
  return db;
}
