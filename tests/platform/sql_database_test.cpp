/*
 * Tests of SqlDatabase, a wrapper over SQLite. They cover opening only files that already exist,
 * with a reason when a file is refused, and leaving a refused file byte for byte as it was, with
 * no -wal file beside it. They also cover SQLite's code on refused writes, a short busy wait that
 * holds only inside TransactionWaitingAtMost, owner-only creation, bound values read back as text,
 * row-by-row reads that stop on request, and transactions that roll back on a throw or a failed
 * COMMIT. Each test works in a fresh temporary directory from the fixture.
 */
#include "sql_database.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Each test gets its own QTemporaryDir, removed with the fixture, so file names can repeat across
// tests.
class SqlDatabaseTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const char* name) const { return std::filesystem::path(dir_.path().toStdString()) / name; }
  QTemporaryDir dir_;
};

// Reads the whole file as raw bytes, to prove a refused open changed nothing; a missing file reads
// as an empty string.
std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates, so the bytes given become the whole file; an empty string leaves a zero-length file.
void Write(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(SqlDatabaseTest, OpensOnlyExistingDatabases) {
  EXPECT_EQ(SqlDatabase::OpenExisting(File("missing.db")), nullptr);
  EXPECT_FALSE(std::filesystem::exists(File("missing.db")));  // never created by opening
  // A plain text file is refused just as a missing one is.
  std::ofstream(File("junk.db")) << "this is not a database, just some text of some length";
  EXPECT_EQ(SqlDatabase::OpenExisting(File("junk.db")), nullptr);
}

TEST_F(SqlDatabaseTest, AFileWithoutTheTablesAskedForIsRefusedWithItsReasonAndLeftAsItWas) {
  const std::vector<std::string> tables = {"a", "b"};
  {
    // The scope ends both databases before whole.db's bytes are read below.
    auto whole = SqlDatabase::CreateNew(File("whole.db"));
    whole->ExecScript("CREATE TABLE a(x TEXT); CREATE TABLE b(y TEXT); INSERT INTO a VALUES('some text')");
    auto partial = SqlDatabase::CreateNew(File("partial.db"));
    partial->ExecScript("CREATE TABLE a(x TEXT)");
  }
  const std::string whole = Bytes(File("whole.db"));
  std::string noise(8192, '\0');
  // Fixed seed 7: the same noise on every run; char() keeps only the low byte of each draw.
  std::mt19937 random(7);
  for (char& c : noise) c = char(random());
  Write(File("empty.db"), "");
  Write(File("noise.db"), noise);
  // Half the bytes of a valid database, which SQLite reports as malformed.
  Write(File("truncated.db"), whole.substr(0, whole.size() / 2));

  using Kind = SqlOpenFailure::Kind;
  const struct {
    const char* file;
    Kind kind;
    const char* detail;  // a part of it
  } cases[] = {
      {"missing.db", Kind::Missing, ""},
      {"empty.db", Kind::Empty, ""},
      {"noise.db", Kind::Unreadable, "not a database"},
      {"truncated.db", Kind::Unreadable, "malformed"},
      {"partial.db", Kind::MissingTable, "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // For missing.db this is empty before and after, which also checks that the file is not
    // created.
    const std::string before = Bytes(File(c.file));
    SqlOpenFailure failure;
    EXPECT_EQ(SqlDatabase::OpenExisting(File(c.file), false, tables, &failure), nullptr);
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_NE(failure.detail.find(c.detail), std::string::npos) << failure.detail;
    EXPECT_EQ(Bytes(File(c.file)), before);
    // A refused file must not be switched to WAL mode, which would leave a -wal file next to it.
    EXPECT_FALSE(std::filesystem::exists(File(c.file).string() + "-wal"));
  }
  SqlOpenFailure failure;
  // Table names are matched ignoring case: "A" finds table a.
  auto db = SqlDatabase::OpenExisting(File("whole.db"), false, {"A", "b"}, &failure);  // names ignore case
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(failure.kind, Kind::None);
  EXPECT_EQ(db->Query("PRAGMA journal_mode"), (SqlRows{{"wal"}}));
}

TEST_F(SqlDatabaseTest, RefusedChangesCarrySQLitesCodeAndTheOperatorsWaitIsShort) {
  auto db = SqlDatabase::CreateNew(File("w.db"));
  db->ExecScript("CREATE TABLE t(a TEXT)");
  db.reset();
  auto program = SqlDatabase::OpenExisting(File("w.db"));
  auto other = SqlDatabase::OpenExisting(File("w.db"));
  const auto insert = [&] { program->Exec("INSERT INTO t VALUES('x')"); };

  // BEGIN IMMEDIATE takes the write lock on the other connection, so the insert below can only
  // wait; after 50 ms it gives up with SQLITE_BUSY.
  other->ExecScript("BEGIN IMMEDIATE");  // another program is writing
  try {
    program->TransactionWaitingAtMost(std::chrono::milliseconds(50), insert);
    ADD_FAILURE() << "stored through another writer's lock";
  } catch (const SqlError& e) {
    EXPECT_EQ(e.code, SQLITE_BUSY);
  }
  other->ExecScript("ROLLBACK");

  std::string waitInside;
  program->TransactionWaitingAtMost(std::chrono::milliseconds(50), [&] {
    // Read inside the work, to show the 50 ms wait applies only during this transaction and 5000
    // returns afterwards.
    waitInside = program->Query("PRAGMA busy_timeout")[0][0].toStdString();
    insert();
  });
  EXPECT_EQ(waitInside, "50");
  EXPECT_EQ(program->Query("PRAGMA busy_timeout"), (SqlRows{{"5000"}}));  // the usual wait again

  // query_only makes this connection refuse writes, and Transaction passes on SQLITE_READONLY.
  program->ExecScript("PRAGMA query_only = ON");  // read-only, as a write-protected file
  try {
    program->Transaction(insert);
    ADD_FAILURE() << "stored into a read-only database";
  } catch (const SqlError& e) {
    EXPECT_EQ(e.code, SQLITE_READONLY);
  }
  // One row: only the insert in the unhindered transaction was stored.
  EXPECT_EQ(program->Query("SELECT count(*) FROM t"), (SqlRows{{"1"}}));
}

TEST_F(SqlDatabaseTest, CreateNewIsOwnerOnlyAndRefusesAnExistingFile) {
  auto db = SqlDatabase::CreateNew(File("new.db"));
  ASSERT_NE(db, nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(File("new.db").c_str(), &st), 0);
  // Masking with 0777 leaves the permission bits; 0600 means only the owner can read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(SqlDatabase::CreateNew(File("new.db")), nullptr);
}

TEST_F(SqlDatabaseTest, BoundValuesAndTextColumns) {
  auto db = SqlDatabase::CreateNew(File("t.db"));
  db->ExecScript("CREATE TABLE t(a TEXT, n INTEGER)");
  const QString tricky = "O'Brien\"; DROP TABLE t; --";
  // Bound values are stored as given, quote and SQL text included, and the table survives; Exec
  // returns the one changed row.
  EXPECT_EQ(db->Exec("INSERT INTO t VALUES(?, ?)", {tricky, std::int64_t{42}}), 1);
  db->Exec("INSERT INTO t VALUES(?, ?)", {nullptr, nullptr});
  const SqlRows rows = db->Query("SELECT a, n FROM t ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (SqlRow{tricky, "42"}));
  EXPECT_EQ(rows[1], (SqlRow{"", ""}));  // NULL reads as empty text
  EXPECT_THROW(db->Query("SELECT nonsense FROM nowhere"), SqlError);
}

TEST_F(SqlDatabaseTest, QueryEachReadsRowByRowAndStopsWhenAsked) {
  auto db = SqlDatabase::CreateNew(File("e.db"));
  // The filter n <> 3 drops 'z'. The text '12ab' in n is read by Int(1) as 12.
  db->ExecScript("CREATE TABLE t(a TEXT, n INTEGER); INSERT INTO t VALUES('x', 1), (NULL, '12ab'), ('z', 3)");
  std::vector<std::pair<std::string, std::int64_t>> seen;
  db->QueryEach("SELECT a, n FROM t WHERE n <> ? ORDER BY rowid", {std::int64_t{3}}, [&](const SqlRowView& row) {
    seen.emplace_back(std::string(row.Text(0)), row.Int(1));
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int64_t>>{{"x", 1}, {"", 12}}));
  int calls = 0;
  // The callback returns false on its second call, so only two of the three rows are read.
  db->QueryEach("SELECT a FROM t", {}, [&](const SqlRowView&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
  EXPECT_THROW(db->QueryEach("SELECT nothing FROM nowhere", {}, [](const SqlRowView&) { return true; }), SqlError);
}

TEST_F(SqlDatabaseTest, FailedTransactionsLeaveTheDatabaseUsable) {
  auto db = SqlDatabase::CreateNew(File("tx.db"));
  db->ExecScript(
      "PRAGMA foreign_keys=ON;"
      "CREATE TABLE p(id INTEGER PRIMARY KEY);"
      "CREATE TABLE c(pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);");
  // Rolled back when the work throws.
  EXPECT_THROW(db->Transaction([&] {
    db->Exec("INSERT INTO p VALUES(1)");
    // The throw rolls back the insert of 1 and reaches the caller unchanged.
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  // Fails only at COMMIT (deferred constraint).
  EXPECT_THROW(db->Transaction([&] { db->Exec("INSERT INTO c VALUES(5)"); }), SqlError);
  // After both failures the database still commits, and c is empty: the COMMIT that failed the
  // deferred constraint rolled back the insert of 5.
  db->Transaction([&] { db->Exec("INSERT INTO p VALUES(2)"); });
  EXPECT_EQ(db->Query("SELECT id FROM p"), (SqlRows{{"2"}}));
  EXPECT_TRUE(db->Query("SELECT pid FROM c").empty());
}

}  // namespace
