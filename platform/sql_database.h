#pragma once
// One SQLite database file behind a mutex. Values go in only as bound
// parameters; every column reads back as text ("" for NULL).
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <chrono>
#include <stdexcept>
#include <string>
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

// Why OpenExisting gave no database.
struct SqlOpenFailure {
  enum class Kind { None, Missing, Empty, Unreadable, MissingTable };
  Kind kind = Kind::None;
  std::string detail;  // SQLite's reason (Unreadable) or the table's name (MissingTable)
};

class SqlDatabase {
 public:
  ~SqlDatabase();

  // Opens an existing file; never creates one. Null when the file is missing
  // or is not a database, or (when requiredTables names any) when it is empty,
  // lacks one of them or cannot read one; failure, when given, says which.
  // Nothing is written to a file that failed: it is left as it was found.
  static std::unique_ptr<SqlDatabase> OpenExisting(const std::filesystem::path& file, bool readOnly = false,
                                                   const std::vector<std::string>& requiredTables = {},
                                                   SqlOpenFailure* failure = nullptr);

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

  // The same, but waiting at most busyWait (instead of the usual five
  // seconds) for another connection's lock: for a change an operator waits
  // for on the user-interface thread. A lock held longer fails the
  // transaction with SQLITE_BUSY.
  template <typename Fn>
  void TransactionWaitingAtMost(std::chrono::milliseconds busyWait, Fn&& fn) {
    std::lock_guard lock(mutex_);
    const BusyWaitLocked shortWait(*this, busyWait);
    Transaction(fn);
  }

 private:
  explicit SqlDatabase(std::unique_ptr<SQLite::Database> db);
  // Sets the busy timeout while it lives (mutex_ held).
  struct BusyWaitLocked {
    BusyWaitLocked(SqlDatabase& db, std::chrono::milliseconds wait);
    ~BusyWaitLocked();
    SqlDatabase& db;
  };
  void BeginLocked();
  void CommitLocked();
  void RollbackLocked();

  std::recursive_mutex mutex_;
  std::unique_ptr<SQLite::Database> db_;
};

struct SqlError : std::runtime_error {
  explicit SqlError(const std::string& what, int resultCode = 0) : std::runtime_error(what), code(resultCode) {}
  int code;  // SQLite's primary result code (SQLITE_BUSY, SQLITE_READONLY, ...); 0 when unknown
};
