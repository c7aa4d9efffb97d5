#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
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

TEST(InstallerFolder, KarvHomeOrTheExecutablesFolder) {
  qputenv("KARV_HOME", "/srv/karv");
  EXPECT_EQ(dbinstall::ProgramFolder(), fs::path("/srv/karv"));
  qunsetenv("KARV_HOME");
  EXPECT_EQ(dbinstall::ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
