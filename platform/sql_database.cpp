/*
 * Opens or creates one SQLite file and runs statements on it through the SQLiteCpp wrapper,
 * turning each library exception into SqlError with SQLite's primary result code. OpenExisting
 * checks a file in stages (a regular file, not empty, a database, each required table readable)
 * before it keeps the handle. Query, QueryEach, Exec and ExecScript take mutex_ for the whole
 * call. The Locked helpers expect the caller, Transaction in the header, to hold it already.
 */
#include "sql_database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBusyTimeoutMs = 5000;  // how long a statement waits for another connection's lock

// SQLite's primary result code of e; 0 for an error SQLite did not report.
int ResultCode(const SQLite::Exception& e) { return e.getErrorCode() > 0 ? e.getErrorCode() & 0xFF : 0; }

// Binds params in order to placeholders 1, 2, and on. A null binds SQL NULL, an int64 an integer,
// and a QString its UTF-8 text.
void Bind(SQLite::Statement& st, const std::vector<SqlValue>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite counts parameters from 1: params[0] binds ?1.
    const int index = int(i) + 1;
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) {
            st.bind(index);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            st.bind(index, static_cast<int64_t>(v));
          } else {
            st.bind(index, v.toStdString());
          }
        },
        params[i]);
  }
}

// The first of tables that db lacks or cannot read (its root page is read);
// empty when it holds them all. Throws SQLite::Exception when it cannot read.
std::string FirstMissingTable(SQLite::Database& db, const std::vector<std::string>& tables) {
  for (const std::string& table : tables) {
    // COLLATE NOCASE matches the name as SQLite matches identifiers, regardless of case.
    SQLite::Statement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    exists.bind(1, table);
    // No row means no such table; it is returned at once, so the failure names the first one
    // lacking.
    if (!exists.executeStep()) return table;
    // Reading a row makes SQLite read the table's pages, so a damaged table throws here rather
    // than on first use.
    db.exec("SELECT * FROM \"" + table + "\" LIMIT 1");
  }
  return {};
}

// failure may be null when the caller does not want the reason.
void SetFailure(SqlOpenFailure* failure, SqlOpenFailure::Kind kind, std::string detail = {}) {
  if (failure) *failure = {kind, std::move(detail)};
}

}  // namespace

SqlDatabase::SqlDatabase(std::unique_ptr<SQLite::Database> db) : db_(std::move(db)) {}
SqlDatabase::~SqlDatabase() = default;

std::unique_ptr<SqlDatabase> SqlDatabase::OpenExisting(const std::filesystem::path& file, bool readOnly,
                                                       const std::vector<std::string>& requiredTables,
                                                       SqlOpenFailure* failure) {
  // Reset first, so a success leaves no reason from an earlier call.
  SetFailure(failure, SqlOpenFailure::Kind::None);
  std::error_code ec;
  // Passing ec keeps the check from throwing; a path that cannot be examined counts as Missing.
  if (!std::filesystem::is_regular_file(file, ec)) {
    SetFailure(failure, SqlOpenFailure::Kind::Missing);
    return nullptr;
  }
  // A file of no bytes reads as a new, empty database, which the first write
  // would fill: it cannot hold the tables asked for.
  if (!requiredTables.empty() && std::filesystem::file_size(file, ec) == 0 && !ec) {
    SetFailure(failure, SqlOpenFailure::Kind::Empty);
    return nullptr;
  }
  try {
    // Without SQLite's create flag, opening never makes a file.
    auto db = std::make_unique<SQLite::Database>(
        file.string(), readOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE);
    // Until the file has passed, closing it must not fold a write-ahead log into it.
    sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db->setBusyTimeout(kBusyTimeoutMs);
    db->exec("SELECT count(*) FROM sqlite_master");  // fails when it is not a database
    if (const std::string missing = FirstMissingTable(*db, requiredTables); !missing.empty()) {
      SetFailure(failure, SqlOpenFailure::Kind::MissingTable, missing);
      return nullptr;
    }
    // The file passed every check, so closing may fold the write-ahead log in again.
    sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Only a writable handle switches to WAL, since changing the journal mode writes to the file.
    if (!readOnly) db->exec("PRAGMA journal_mode=WAL");
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<SqlDatabase>(new SqlDatabase(std::move(db)));
  } catch (const SQLite::Exception& e) {
    // Any SQLite failure lands here, including the probe above on a file that is not a database
    // and an unreadable table from FirstMissingTable.
    SetFailure(failure, SqlOpenFailure::Kind::Unreadable, e.what());
    return nullptr;
  }
}

// O_EXCL fails when the file already exists, so an existing database is never reset. The
// descriptor is closed at once and SQLite opens the file by path.
std::unique_ptr<SqlDatabase> SqlDatabase::CreateNew(const std::filesystem::path& file) {
  // Create the file ourselves so it is born with mode 0600.
  const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  ::close(fd);
  try {
    auto db = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READWRITE);
    db->setBusyTimeout(kBusyTimeoutMs);
    return std::unique_ptr<SqlDatabase>(new SqlDatabase(std::move(db)));
  } catch (const SQLite::Exception&) {
    // Removes only the file made just above.
    std::filesystem::remove(file);
    return nullptr;
  }
}

SqlRows SqlDatabase::Query(const std::string& sql, const std::vector<SqlValue>& params) {
  std::lock_guard lock(mutex_);
  try {
    SQLite::Statement st(*db_, sql);
    Bind(st, params);
    SqlRows rows;
    const int columns = st.getColumnCount();
    while (st.executeStep()) {
      SqlRow row;
      row.reserve(columns);
      for (int c = 0; c < columns; ++c) {
        const SQLite::Column col = st.getColumn(c);
        // Every column is read as text: a NULL becomes a null QString and a number its decimal
        // text.
        row.push_back(col.isNull() ? QString() : QString::fromUtf8(col.getText()));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  } catch (const SQLite::Exception& e) {
    throw SqlError(e.what(), ResultCode(e));
  }
}

void SqlDatabase::QueryEach(const std::string& sql, const std::vector<SqlValue>& params,
                            const std::function<bool(const SqlRowView&)>& onRow) {
  // Straight on the sqlite3 statement: a big result is read row by row
  // without a wrapper object per column.
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->getHandle();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
    throw SqlError(sqlite3_errmsg(db), sqlite3_errcode(db) & 0xFF);
  }
  // Finalizes the statement on every return and every throw below.
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int index = int(i) + 1;
    const int bound = std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return sqlite3_bind_null(raw, index);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return sqlite3_bind_int64(raw, index, v);
          } else {
            const QByteArray text = v.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since text dies when the lambda
            // returns.
            return sqlite3_bind_text(raw, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
          }
        },
        params[i]);
    if (bound != SQLITE_OK) throw SqlError(sqlite3_errmsg(db), sqlite3_errcode(db) & 0xFF);
  }
  // One view serves every row: it reads whatever row raw stands on, so onRow must not keep it.
  const SqlRowView row(raw);
  for (;;) {
    const int step = sqlite3_step(raw);
    if (step == SQLITE_DONE) return;
    if (step != SQLITE_ROW) throw SqlError(sqlite3_errmsg(db), sqlite3_errcode(db) & 0xFF);
    // When onRow returns false the rest of the rows are never stepped.
    if (!onRow(row)) return;
  }
}

std::int64_t SqlRowView::Int(int column) const { return sqlite3_column_int64(st_, column); }

std::string_view SqlRowView::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
  // The length is asked after the text, as SQLite requires. A NULL column gives a null pointer and
  // so an empty view.
  return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(st_, column))) : std::string_view();
}

int SqlDatabase::Exec(const std::string& sql, const std::vector<SqlValue>& params) {
  std::lock_guard lock(mutex_);
  try {
    SQLite::Statement st(*db_, sql);
    Bind(st, params);
    // exec returns how many rows the statement changed.
    return st.exec();
  } catch (const SQLite::Exception& e) {
    throw SqlError(e.what(), ResultCode(e));
  }
}

void SqlDatabase::ExecScript(const std::string& sql) {
  std::lock_guard lock(mutex_);
  try {
    db_->exec(sql);
  } catch (const SQLite::Exception& e) {
    throw SqlError(e.what(), ResultCode(e));
  }
}

// Takes no lock: the caller already holds mutex_.
SqlDatabase::BusyWaitLocked::BusyWaitLocked(SqlDatabase& owner, std::chrono::milliseconds wait) : db(owner) {
  db.db_->setBusyTimeout(int(wait.count()));
}

// Goes back to kBusyTimeoutMs, the value every other statement runs with.
SqlDatabase::BusyWaitLocked::~BusyWaitLocked() { db.db_->setBusyTimeout(kBusyTimeoutMs); }

void SqlDatabase::BeginLocked() {
  try {
    // IMMEDIATE takes the write lock at once, so a busy database fails here before fn runs, rather
    // than at fn's first write.
    db_->exec("BEGIN IMMEDIATE");
  } catch (const SQLite::Exception& e) {
    throw SqlError(e.what(), ResultCode(e));
  }
}

void SqlDatabase::CommitLocked() {
  try {
    db_->exec("COMMIT");
  } catch (const SQLite::Exception& e) {
    // A failed COMMIT leaves the transaction open; end it so the next one can start.
    RollbackLocked();
    throw SqlError(e.what(), ResultCode(e));
  }
}
// Errors are swallowed: this runs on failure paths, where a second exception would replace the one
// being thrown.
void SqlDatabase::RollbackLocked() {
  try {
    db_->exec("ROLLBACK");
  } catch (const SQLite::Exception&) {
  }
}
