#pragma once
// One SQLite database file behind a mutex. Values go in only as bound
// parameters; every column reads back as text ("" for NULL).
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <variant>
#include <vector>

namespace SQLite {
class Database;
}
struct sqlite3_stmt;

using SqlValue = std::variant<std::nullptr_t, std::int64_t, QString>;
using SqlRow = std::vector<QString>;
using SqlRows = std::vector<SqlRow>;

// The current row of a query read row by row (SqlDatabase::QueryEach); valid
// only inside the callback.
class SqlRowView {
 public:
  explicit SqlRowView(sqlite3_stmt* st) : st_(st) {}
  // The column as SQLite reads an integer: 0 for NULL, the leading number of a text.
  std::int64_t Int(int column) const;
  // The column's UTF-8 text; empty for NULL.
  std::string_view Text(int column) const;

 private:
  sqlite3_stmt* st_;
};

class SqlDatabase {
 public:
  ~SqlDatabase();

  // Opens an existing file; never creates one. Null when the file is missing
  // or is not a database.
  static std::unique_ptr<SqlDatabase> OpenExisting(const std::filesystem::path& file,
                                                   bool readOnly = false);

  // Creates a new, empty database file with mode 0600 (fails if it exists).
  static std::unique_ptr<SqlDatabase> CreateNew(const std::filesystem::path& file);

  // A query's rows. Throws SqlError on a bad statement or a database error.
  SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params = {});

  // A query whose rows go to onRow one at a time, in order, without being
  // gathered; onRow returns false to stop early. Throws SqlError as Query does.
  void QueryEach(const std::string& sql, const std::vector<SqlValue>& params,
                 const std::function<bool(const SqlRowView&)>& onRow);

  // A statement that returns no rows; the number of rows it changed.
  int Exec(const std::string& sql, const std::vector<SqlValue>& params = {});

  // Runs a script of several statements without parameters.
  void ExecScript(const std::string& sql);

  // Runs fn inside one transaction; rolls back when fn throws.
  template <typename Fn>
  void Transaction(Fn&& fn) {
    std::lock_guard lock(mutex_);
    BeginLocked();
    try {
      fn();
    } catch (...) {
      RollbackLocked();
      throw;
    }
    CommitLocked();
  }

 private:
  explicit SqlDatabase(std::unique_ptr<SQLite::Database> db);
  void BeginLocked();
  void CommitLocked();
  void RollbackLocked();

  std::recursive_mutex mutex_;
  std::unique_ptr<SQLite::Database> db_;
};

struct SqlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
