#include "sql_database.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class SqlDatabaseTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const char* name) const { return std::filesystem::path(dir_.path().toStdString()) / name; }
  QTemporaryDir dir_;
};

TEST_F(SqlDatabaseTest, OpensOnlyExistingDatabases) {
  EXPECT_EQ(SqlDatabase::OpenExisting(File("missing.db")), nullptr);
  EXPECT_FALSE(std::filesystem::exists(File("missing.db")));  // never created by opening
  std::ofstream(File("junk.db")) << "this is not a database, just some text of some length";
  EXPECT_EQ(SqlDatabase::OpenExisting(File("junk.db")), nullptr);
}

TEST_F(SqlDatabaseTest, CreateNewIsOwnerOnlyAndRefusesAnExistingFile) {
  auto db = SqlDatabase::CreateNew(File("new.db"));
  ASSERT_NE(db, nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(File("new.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(SqlDatabase::CreateNew(File("new.db")), nullptr);
}

TEST_F(SqlDatabaseTest, BoundValuesAndTextColumns) {
  auto db = SqlDatabase::CreateNew(File("t.db"));
  db->ExecScript("CREATE TABLE t(a TEXT, n INTEGER)");
  const QString tricky = "O'Brien\"; DROP TABLE t; --";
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
  db->ExecScript("CREATE TABLE t(a TEXT, n INTEGER); INSERT INTO t VALUES('x', 1), (NULL, '12ab'), ('z', 3)");
  std::vector<std::pair<std::string, std::int64_t>> seen;
  db->QueryEach("SELECT a, n FROM t WHERE n <> ? ORDER BY rowid", {std::int64_t{3}}, [&](const SqlRowView& row) {
    seen.emplace_back(std::string(row.Text(0)), row.Int(1));
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int64_t>>{{"x", 1}, {"", 12}}));
  int calls = 0;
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
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  // Fails only at COMMIT (deferred constraint).
  EXPECT_THROW(db->Transaction([&] { db->Exec("INSERT INTO c VALUES(5)"); }), SqlError);
  db->Transaction([&] { db->Exec("INSERT INTO p VALUES(2)"); });
  EXPECT_EQ(db->Query("SELECT id FROM p"), (SqlRows{{"2"}}));
  EXPECT_TRUE(db->Query("SELECT pid FROM c").empty());
}

}  // namespace
