#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "database_install.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that differ from block to block, so a short or shifted copy shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 4096) & 0xFF);
  return bytes;
}

// A program folder with a template and an old database.
class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Db());
    WriteAll(Template(), Pattern(10000));  // more than two copy blocks
    WriteAll(Target(), "old database");
  }
  fs::path Root() const { return dir_.path().toStdString(); }
  fs::path Db() const { return Root() / "db"; }
  fs::path Template() const { return Db() / "NONAME.MDB"; }
  fs::path Target() const { return Db() / "db.mdb"; }
  fs::path Side(const char* suffix) const { return Db() / (std::string("db.mdb") + suffix); }
  // Only the template and the database: no temporary file is left behind.
  int FilesInDb() const { return int(std::distance(fs::directory_iterator(Db()), fs::directory_iterator())); }
  int Run(const std::vector<std::string>& args) { return dbinstall::Run(args, Root(), err_); }

  QTemporaryDir dir_;
  std::ostringstream err_;
};

TEST_F(InstallerTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // part of what goes to standard error; "" for nothing
  };
  const Case cases[] = {
      {{}, dbinstall::kInvalidRun, "Invalid Run: Kill This Program"},
      {{"COMMIT", "COMMIT"}, dbinstall::kInvalidRun, "Invalid Run: Kill This Program"},
      {{"commit"}, dbinstall::kInvalidRun, "must be COMMIT"},
      {{"COMMIT "}, dbinstall::kInvalidRun, "must be COMMIT"},
      {{"COMMIT"}, dbinstall::kInstalled, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    WriteAll(Target(), "old database");
    err_.str("");
    EXPECT_EQ(Run(c.args), c.status);
    if (*c.message) {
      EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
      EXPECT_EQ(ReadAll(Target()), "old database");
    } else {
      EXPECT_EQ(err_.str(), "");
      EXPECT_EQ(ReadAll(Target()), ReadAll(Template()));
    }
    EXPECT_EQ(FilesInDb(), 2);
  }
}

TEST_F(InstallerTest, InstallsByteForByteWithOwnerOnlyMode) {
  fs::remove(Target());
  fs::permissions(Template(), fs::perms(0644));
  ASSERT_EQ(Run({"COMMIT"}), dbinstall::kInstalled) << err_.str();
  EXPECT_EQ(ReadAll(Target()), Pattern(10000));
  EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::all, fs::perms(0600));

  // Installing again replaces the database with a fresh copy.
  WriteAll(Target(), "rows the operator added");
  ASSERT_EQ(Run({"COMMIT"}), dbinstall::kInstalled);
  EXPECT_EQ(ReadAll(Target()), Pattern(10000));
}

TEST_F(InstallerTest, MissingTemplateLeavesTheDatabase) {
  fs::remove(Template());
  EXPECT_EQ(Run({"COMMIT"}), dbinstall::kFailed);
  EXPECT_NE(err_.str().find("You need Install DB"), std::string::npos) << err_.str();
  EXPECT_EQ(ReadAll(Target()), "old database");
}

TEST_F(InstallerTest, ReadOnlyFolderLeavesTheDatabase) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::permissions(Db(), fs::perms(0555));
  EXPECT_EQ(Run({"COMMIT"}), dbinstall::kFailed);
  fs::permissions(Db(), fs::perms(0755));
  EXPECT_NE(err_.str().find("Database not installed"), std::string::npos) << err_.str();
  EXPECT_EQ(ReadAll(Target()), "old database");
  EXPECT_EQ(FilesInDb(), 2);
}

// A disk that fills up in the middle of the copy (a file-size limit stands in
// for it, which also holds for root).
TEST_F(InstallerTest, WriteFailureMidCopyLeavesTheDatabase) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 6000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = Run({"COMMIT"});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(status, dbinstall::kFailed);
  EXPECT_NE(err_.str().find("cannot write"), std::string::npos) << err_.str();
  EXPECT_EQ(ReadAll(Target()), "old database");
  EXPECT_EQ(FilesInDb(), 2);
}

// The program runs its database in WAL mode: rows the old database still
// holds only in db.mdb-wal must not be replayed into the fresh copy.
TEST_F(InstallerTest, OldDatabasesWriteAheadLogDoesNotComeBack) {
  const std::string scratch = (Root() / "scratch.mdb").string();
  {
    SQLite::Database db(scratch, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE Site (name TEXT)");
  }
  fs::copy_file(scratch, Template(), fs::copy_options::overwrite_existing);
  {
    SQLite::Database db(scratch, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA wal_autocheckpoint=0");
    db.exec("INSERT INTO Site VALUES ('old site')");
    // Copied while the connection is open, so the row is in the -wal only.
    for (const char* suffix : {"", "-wal", "-shm"})
      fs::copy_file(scratch + suffix, Side(suffix), fs::copy_options::overwrite_existing);
  }
  ASSERT_GT(fs::file_size(Side("-wal")), 0u);
  WriteAll(Side("-journal"), "stale journal");

  ASSERT_EQ(Run({"COMMIT"}), dbinstall::kInstalled) << err_.str();
  for (const char* suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(Side(suffix))) << suffix;
  SQLite::Database db(Target().string(), SQLite::OPEN_READWRITE);
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM Site").getInt(), 0);
}

TEST_F(InstallerTest, SideFileThatCannotBeRemovedLeavesTheDatabase) {
  fs::create_directory(Side("-shm"));  // unlink refuses a folder, even for root
  EXPECT_EQ(Run({"COMMIT"}), dbinstall::kFailed);
  EXPECT_NE(err_.str().find("cannot remove"), std::string::npos) << err_.str();
  EXPECT_EQ(ReadAll(Target()), "old database");
  EXPECT_EQ(FilesInDb(), 3);  // template, database and that folder: no temporary file
}

// Run with sudo, the installer must not leave a database only root can open.
TEST_F(InstallerTest, RunAsRootHandsTheDatabaseToTheOwnerOfTheOldOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  ASSERT_EQ(::chown(Db().c_str(), 65534, 65534), 0);
  auto owner = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(Target().c_str(), &st), 0);
    return std::pair{st.st_uid, st.st_gid};
  };
  ASSERT_EQ(::chown(Target().c_str(), 1234, 1235), 0);
  ASSERT_EQ(Run({"COMMIT"}), dbinstall::kInstalled) << err_.str();
  EXPECT_EQ(owner(), std::pair(uid_t(1234), gid_t(1235)));

  fs::remove(Target());  // no old database: the db folder's owner
  ASSERT_EQ(Run({"COMMIT"}), dbinstall::kInstalled) << err_.str();
  EXPECT_EQ(owner(), std::pair(uid_t(65534), gid_t(65534)));
  EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::all, fs::perms(0600));
}

TEST(InstallerFolder, KarvHomeOrTheExecutablesFolder) {
  qputenv("KARV_HOME", "/srv/karv");
  EXPECT_EQ(dbinstall::ProgramFolder(), fs::path("/srv/karv"));
  qunsetenv("KARV_HOME");
  EXPECT_EQ(dbinstall::ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
