#include "profile_file.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <tuple>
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

TEST_F(ProfileFileTest, NewKeyGoesBeforeBlankLinesAtSectionEnd) {
  Write("[A]\nx=1\n\n[B]\ny=2\n");
  ASSERT_TRUE(profile::Write(file_, "A", "z", "3"));
  EXPECT_EQ(Contents(), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
}

TEST_F(ProfileFileTest, RefusedWritesChangeNothing) {
  EXPECT_FALSE(profile::Write("/proc/nonexistent/dir/x.ini", "a", "b", "c"));
  Write("[A]\r\nx=1\r\n");
  for (auto [section, key, value] : {std::tuple{"A", "x", "1\r\n[B]"}, {"A\n", "x", "2"}, {"A", "x\ry", "2"}}) {
    EXPECT_FALSE(profile::Write(file_, section, key, value));  // a line break would add lines
  }
  EXPECT_EQ(Contents(), "[A]\r\nx=1\r\n");
  if (::geteuid() != 0) {  // root reads a file whatever its mode
    std::filesystem::permissions(file_, std::filesystem::perms::none);
    EXPECT_FALSE(profile::Write(file_, "A", "y", "2"));  // an unreadable file is never replaced
    std::filesystem::permissions(file_, std::filesystem::perms::owner_all);
    EXPECT_EQ(Contents(), "[A]\r\nx=1\r\n");
  }
}

}  // namespace
