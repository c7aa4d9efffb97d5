#include "profile_file.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& text) {
    std::ofstream(file_, std::ios::binary) << text;
    return file_;
  }
  std::string Contents() {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  QTemporaryDir dir_;
  std::filesystem::path file_ = std::filesystem::path(dir_.path().toStdString()) / "settings.ini";
};

TEST_F(ProfileFileTest, ReadsWithPrivateProfileSemantics) {
  Write("; leading comment\r\n[Current Version]\r\n  Server =  host.example  \r\nPort=8000\r\n"
        ";Port=9\r\n[Other]\r\nPort=1\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Current Version", "Server", "host.example"},  // trimmed
      {"current version", "PORT", "8000"},            // case of names ignored
      {"Other", "Port", "1"},                          // sections kept apart
      {"Other", "Server", "fallback"},                 // key missing in section
      {"Missing", "Port", "fallback"},                 // section missing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profile::Read(file_, c.section, c.key, "fallback"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(profile::Read(dir_.path().toStdString() + "/none.ini", "a", "b", "x"), "x");
}

TEST_F(ProfileFileTest, WriteReplacesKeyAndKeepsEveryOtherLine) {
  Write("; keep me\r\n[A]\r\nx=1\r\n; inside\r\nY = 2\r\n\r\n[B]\r\ny=3\r\n");
  ASSERT_TRUE(profile::Write(file_, "a", "y", "20"));
  EXPECT_EQ(Contents(), "; keep me\r\n[A]\r\nx=1\r\n; inside\r\ny=20\r\n\r\n[B]\r\ny=3\r\n");
}

TEST_F(ProfileFileTest, WriteCreatesFileSectionAndKey) {
  ASSERT_TRUE(profile::Write(file_, "SaveFilePath", "path", "/data/Save/"));
  EXPECT_EQ(Contents(), "[SaveFilePath]\r\npath=/data/Save/\r\n");
  ASSERT_TRUE(profile::Write(file_, "SaveFilePath", "other", "1"));  // new key goes into its section
  ASSERT_TRUE(profile::Write(file_, "Second", "k", "v"));            // new section at the end
  EXPECT_EQ(Contents(), "[SaveFilePath]\r\npath=/data/Save/\r\nother=1\r\n[Second]\r\nk=v\r\n");
  EXPECT_EQ(profile::Read(file_, "savefilepath", "PATH"), "/data/Save/");
}

// Only the line written changes: bytes in a legacy code page, line breaks of
// either kind, a last line without one, every other byte stays.
TEST_F(ProfileFileTest, WriteKeepsEveryOtherByte) {
  const std::string legacy = "\xC7\xD1\xB1\xDB";  // not UTF-8
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    std::string after;
  } cases[] = {
      {"legacy bytes on another line", "[A]\r\nname=" + legacy + "\r\nx=1\r\n", "A", "x",
       "[A]\r\nname=" + legacy + "\r\nx=2\r\n"},
      {"legacy bytes in a comment, new key", ";" + legacy + "\r\n[A]\r\nx=1\r\n", "A", "y",
       ";" + legacy + "\r\n[A]\r\nx=1\r\ny=2\r\n"},
      {"LF file keeps LF", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "[A]\nx=1\nz=2\n\n[B]\ny=2\n"},
      {"mixed breaks kept line by line", "[A]\nx=1\r\ny=1\n", "A", "x", "[A]\nx=2\r\ny=1\n"},
      {"last line without a break", "[A]\r\nx=1", "A", "y", "[A]\r\nx=1\r\ny=2\r\n"},
      {"replaced last line keeps having none", "[A]\r\nx=1", "A", "x", "[A]\r\nx=2"},
      {"new section after a last line without a break", "[A]\nx=1", "B", "k", "[A]\nx=1\n[B]\nk=2\n"},
      {"section name in other letters", "[Current Version]\r\nPort=1\r\n", "CURRENT version", "port",
       "[Current Version]\r\nport=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.before);
    ASSERT_TRUE(profile::Write(file_, c.section, c.key, "2"));
    EXPECT_EQ(Contents(), c.after);
  }
}

TEST_F(ProfileFileTest, NamesThatWouldNotReadBackAreRefused) {
  const std::string before = "[A]\r\nx=1\r\n";
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"line break in the value", "A", "x", "1\r\n[B]"},
      {"line break in the section", "A\n", "x", "2"},
      {"line break in the key", "A", "x\ry", "2"},
      {"key holding =", "A", "a=b", "2"},
      {"key starting with [", "A", "[k", "2"},
      {"key starting with ;", "A", " ;k", "2"},
      {"section holding ]", "A]B", "x", "2"},
      {"empty key", "A", " ", "2"},
      {"empty section", "", "x", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(before);
    EXPECT_FALSE(profile::Write(file_, c.section, c.key, c.value));
    EXPECT_EQ(Contents(), before);
  }
  // What is stored reads back: "=" in a value, "]" in a key, ";" inside a key.
  ASSERT_TRUE(profile::Write(file_, "[S", "k]; x", "a=b ;c"));
  EXPECT_EQ(profile::Read(file_, "[s", "K]; X"), "a=b ;c");
}

// A value is read up to kMaxValueBytes; a longer one (a 1 MB path) is never
// cut into another value: it reads as missing, the caller is told why, and
// no such value is written.
TEST_F(ProfileFileTest, ValuesPastTheCapReadAsMissingAndAreNotWritten) {
  const std::string longest(std::size_t(profile::kMaxValueBytes), 'v');
  const std::string huge(1 << 20, 'h');
  Write("[A]\r\nfits=" + longest + "\r\nhuge= " + huge + " \r\nhuge=second\r\nx=1\r\n");
  bool tooLong = true;
  EXPECT_EQ(profile::Read(file_, "A", "fits", "none", &tooLong).toStdString(), longest);
  EXPECT_FALSE(tooLong);
  EXPECT_EQ(profile::Read(file_, "A", "huge", "none", &tooLong), "none");  // the first one counts
  EXPECT_TRUE(tooLong);
  EXPECT_EQ(profile::Snapshot(file_).Read("a", "HUGE", "none", &tooLong), "none");
  EXPECT_TRUE(tooLong);
  EXPECT_EQ(profile::Read(file_, "A", "x", "none", &tooLong), "1");
  EXPECT_FALSE(tooLong);

  const std::string before = Contents();
  EXPECT_FALSE(profile::Write(file_, "A", "x", QString::fromStdString(longest + "v")));
  EXPECT_EQ(Contents(), before);
}

TEST_F(ProfileFileTest, SnapshotReadsLikeReadWithFirstMatchWinning) {
  Write("x=0\r\n[A]\r\nx=1\r\n[b]\r\ny=2\r\n[a]\r\nx=3\r\nz=4\r\n");
  const profile::Snapshot snapshot(file_);
  std::filesystem::remove(file_);  // read once: the file is no longer needed
  EXPECT_EQ(snapshot.Read("a", "X"), "1");  // a key before any section belongs to none
  EXPECT_EQ(snapshot.Read("A", "z"), "4");  // a section given twice is searched in both
  EXPECT_EQ(snapshot.Read("B", "y"), "2");
  EXPECT_EQ(snapshot.Read("B", "x", "none"), "none");
  EXPECT_EQ(snapshot.Read("A\nx", "x", "none"), "none");
}

TEST_F(ProfileFileTest, UnreadableOrUnwritableFilesAreRefused) {
  EXPECT_FALSE(profile::Write("/proc/nonexistent/dir/x.ini", "a", "b", "c"));
  Write("[A]\r\nx=1\r\n");
  if (::geteuid() != 0) {  // root reads a file whatever its mode
    std::filesystem::permissions(file_, std::filesystem::perms::none);
    EXPECT_FALSE(profile::Write(file_, "A", "y", "2"));  // an unreadable file is never replaced
    std::filesystem::permissions(file_, std::filesystem::perms::owner_all);
    EXPECT_EQ(Contents(), "[A]\r\nx=1\r\n");
  }
}

}  // namespace
