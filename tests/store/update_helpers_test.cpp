/*
 * These tests cover the update helpers, each of which finds its files through KARV_HOME.
 * QV_cUpdateList reads CFG/UpgradeInfo.inf and moves the listed files out of TMP. QV_cVersionCheck
 * reads and writes CFG/MyVersion.inf. QV_cUpdateInfo writes a report from a loaded list.
 * QV_cDummyData appends length-prefixed records to backup/BAK.bak and posts a delete message to
 * its owner window. The fixture points KARV_HOME at a fresh temporary folder before each test, so
 * the helpers only ever see files that the test itself wrote.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "QV_cDummyData.h"
#include "QV_cUpdateInfo.h"
#include "QV_cUpdateList.h"
#include "QV_cVersionCheck.h"
#include "bus_fixture.h"
#include "profile_file.h"
#include "qv_messages.h"

namespace fs = std::filesystem;

namespace {

// Reading in binary mode returns the CRLF pairs and NUL bytes exactly as they were written, which
// the byte-for-byte comparisons below depend on.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program folder of its own for each test (KARV_HOME points at it), inside
// a folder of its own too, so what lands beside it is the test's alone.
class UpdateHelpersTest : public ::testing::Test {
 protected:
  // CFG is created before KARV_HOME is set, so the helpers can read and write it at once.
  // QTemporaryDir removes the whole tree when the fixture is destroyed.
  void SetUp() override {
    fs::create_directories(Root() / "CFG");
    qputenv("KARV_HOME", QByteArray::fromStdString(Root().string()));
  }
  // Unsetting the variable keeps any later test from reaching a folder that no longer exists.
  void TearDown() override { qunsetenv("KARV_HOME"); }
  fs::path Root() const { return fs::path(dir_.path().toStdString()) / "program"; }
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next Init reads it.
  void WriteUpgradeInfo(const std::string& text) { std::ofstream(Root() / "CFG/UpgradeInfo.inf") << text; }
  // This file has four header keys plus the two FILES_nn keys that ListName and ListCount point
  // to, which is why the loaded count is 6.
  static constexpr const char* kTwoFiles =
      "[Current Version]\nCurrentVersion=2.1.0\nSetup=setup.exe\nListCount=2\nListName=FILES\n"
      "[FILES]\nFILES_00=QV_KARV\nFILES_01=libQV_Store.so\n";

  QTemporaryDir dir_;
};

TEST_F(UpdateHelpersTest, UpdateListLoadsHeaderAndFileKeys) {
  WriteUpgradeInfo(kTwoFiles);
  QV_cUpdateList list;
  list.Init();
  ASSERT_EQ(list.GetCount(), 6);
  EXPECT_EQ(list.GetValue("ListName"), "FILES");
  EXPECT_EQ(list.GetValue("FILES_00"), "QV_KARV");
  EXPECT_EQ(list.GetValue("FILES_01"), "libQV_Store.so");
  list.Init();  // loading again does not pile up pairs
  EXPECT_EQ(list.GetCount(), 6);

  // ListCount says 3 but only two file keys exist, and the count of 0 shows that Init then loads
  // nothing at all, not even the header.
  WriteUpgradeInfo(
      "[Current Version]\nCurrentVersion=2\nSetup=s\nListCount=3\nListName=FILES\n"
      "[FILES]\nFILES_00=a\nFILES_01=b\n");  // the third file is not listed
  list.Init();
  EXPECT_EQ(list.GetCount(), 0);
}

// MyVersion.inf holds eight keys. The lookup of "serverdirectory" finds ServerDirectory, so key
// matching ignores case. SetValue writes through to the file as well as updating the loaded value.
TEST_F(UpdateHelpersTest, VersionCheckLoadsAllKeysAndWritesAnyKey) {
  const fs::path ini = Root() / "CFG/MyVersion.inf";
  std::ofstream(ini) << "[Current Version]\nServer=update.example\nPort=21\nUserName=u\nUserPass=p\n"
                        "UseMode=1\nCurrentVersion=2.0\nServerDirectory=/pub\nFindCFGFile=UpgradeInfo.inf\n";
  QV_cVersionCheck version;
  version.Init();
  ASSERT_EQ(version.GetCount(), 8);
  EXPECT_EQ(version.GetValue("serverdirectory"), "/pub");

  version.SetValue("CurrentVersion", "2.1");
  version.SetValue("LastCheck", "today");  // not a loaded key: written all the same
  EXPECT_EQ(version.GetValue("CurrentVersion"), "2.1");
  EXPECT_EQ(profile::Read(ini, "Current Version", "CurrentVersion"), "2.1");
  EXPECT_EQ(profile::Read(ini, "Current Version", "LastCheck"), "today");
}

// WriteContent returns 1 and creates no file when it has no file name or no list, and returns 0 on
// success. The report is a header, the CurrentVersion value, then one line per file, numbered from
// 01, each ending in CRLF.
TEST_F(UpdateHelpersTest, ReportHasHeaderAndNumberedFileLines) {
  WriteUpgradeInfo(kTwoFiles);
  QV_cUpdateList list;
  list.Init();
  QV_cUpdateInfo info;
  EXPECT_EQ(info.WriteContent(&list), 1);  // no path yet
  const fs::path report = Root() / "report.txt";
  info.SetFileName(QString::fromStdString(report.string()));
  EXPECT_EQ(info.WriteContent(nullptr), 1);
  EXPECT_FALSE(fs::exists(report));

  ASSERT_EQ(info.WriteContent(&list), 0);
  const std::string tail = "   파일이  설치(갱신)  되었습니다.\r\n\r\n";
  EXPECT_EQ(ReadAll(report), "KARV\r\nVersion Info : 2.1.0\r\n\r\n\r\n"
                             " 01 : QV_KARV" + tail + " 02 : libQV_Store.so" + tail);

  // With the list file gone, Init loads nothing. The report is rewritten rather than appended to,
  // and its version is left empty.
  fs::remove(Root() / "CFG/UpgradeInfo.inf");
  QV_cUpdateList empty;  // nothing loaded: the header alone, written anew
  empty.Init();
  ASSERT_EQ(info.WriteContent(&empty), 0);
  EXPECT_EQ(ReadAll(report), "KARV\r\nVersion Info : \r\n\r\n\r\n");

  // A path inside missing folders cannot be opened, so WriteContent reports 1.
  info.SetFileName(QString::fromStdString((Root() / "no/such/folder/r.txt").string()));
  EXPECT_EQ(info.WriteContent(&list), 1);
}

// The count of 9 is four header keys plus five files. Only plain names are moved from TMP into the
// program folder. An existing target keeps its content and its source stays in TMP, and a missing
// source is skipped.
TEST_F(UpdateHelpersTest, CopyFilesMovesPlainNamesOnly) {
  WriteUpgradeInfo(
      "[Current Version]\nCurrentVersion=2\nSetup=s\nListCount=5\nListName=L\n"
      "[L]\nL_00=new.bin\nL_01=../x\nL_02=a/b\nL_03=kept.txt\nL_04=missing.bin\n");
  const fs::path tmp = Root() / "TMP";
  fs::create_directories(tmp / "a");
  fs::create_directories(Root() / "a");
  std::ofstream(tmp / "new.bin") << "new";
  std::ofstream(Root() / "x") << "reachable as TMP/../x";
  std::ofstream(tmp / "a/b") << "nested";
  std::ofstream(tmp / "kept.txt") << "update";
  std::ofstream(Root() / "kept.txt") << "installed";

  QV_cUpdateList list;
  list.Init();
  ASSERT_EQ(list.GetCount(), 9);
  list.CopyFiles();

  EXPECT_EQ(ReadAll(Root() / "new.bin"), "new");
  EXPECT_FALSE(fs::exists(tmp / "new.bin"));
  EXPECT_FALSE(fs::exists(Root().parent_path() / "x"));  // "../x" refused
  EXPECT_TRUE(fs::exists(Root() / "x"));
  EXPECT_TRUE(fs::exists(tmp / "a/b"));  // "a/b" refused
  EXPECT_FALSE(fs::exists(Root() / "a/b"));
  EXPECT_EQ(ReadAll(Root() / "kept.txt"), "installed");  // an existing file is not replaced
  EXPECT_TRUE(fs::exists(tmp / "kept.txt"));
  EXPECT_FALSE(fs::exists(Root() / "missing.bin"));
}

// A record is a five-digit length, a newline, two NUL bytes, the data and a final newline, which
// makes 8 + length + 1 bytes.
TEST_F(UpdateHelpersTest, DumpRecordLayout) {
  const fs::path dump = Root() / "backup/BAK.bak";
  {
    QV_cDummyData noFolder;  // backup/ missing: nothing is dumped
    noFolder.writeFile("abc", 3, 1);
    EXPECT_FALSE(fs::exists(dump));
  }
  fs::create_directories(Root() / "backup");
  QV_cDummyData dummy;
  dummy.writeFile("hello", 5, 1);
  dummy.closeFile();
  std::string bytes = ReadAll(dump);
  EXPECT_EQ(bytes, std::string("00005\n\0\0hello\n", 8 + 5 + 1));

  // Once the file is closed, a write whose third argument is 0 first adds a 22-byte time-stamp
  // line. That puts the record at offset 36, after the 14-byte first record and the stamp.
  dummy.writeFile("hello", 5, 0);  // appended after closing; stamp first
  bytes = ReadAll(dump);
  ASSERT_EQ(bytes.size(), 14u + 22 + 8 + 5 + 1);
  const std::string stamp = bytes.substr(14, 22);
  EXPECT_TRUE(QRegularExpression("^\\d{4}\\.\\d\\d\\.\\d\\d  \\d\\d:\\d\\d:\\d\\d\\n\\0$")
                  .match(QString::fromLatin1(stamp.data(), qsizetype(stamp.size())))
                  .hasMatch())
      << stamp;
  EXPECT_EQ(bytes.substr(36), std::string("00005\n\0\0hello\n", 14));

  const char packet[] = "HEADER!!payload";
  // Of the 15 bytes, the first 8 are dropped, so the record carries the 7-byte payload and the
  // file grows from 50 to 66 bytes.
  dummy.raiseRecv(packet, 15, 1);  // the 8-byte header is left out
  EXPECT_EQ(ReadAll(dump).substr(50), std::string("00007\n\0\0payload\n", 16));

  // A length too long for five digits, a negative length and a packet no longer than its header
  // each add nothing, so the file stays at 66 bytes.
  const std::vector<char> huge(10'000'000, 'x');  // more digits than the length field holds
  dummy.writeFile(huge.data(), int(huge.size()), 1);
  dummy.writeFile("x", -1, 1);
  dummy.raiseRecv(packet, 7, 1);
  EXPECT_EQ(ReadAll(dump).size(), 66u);
}

// Delete posts UM_DUMMY_DELETE to the owner's queue. Nothing arrives until the queue is pumped,
// and an object with no owner posts nothing.
TEST(DummyData, DeletePostsToItsOwner) {
  Deliveries().clear();
  ProbeWindow owner("owner");
  QV_cDummyData(&owner).Delete();
  QV_cDummyData().Delete();  // no owner: nothing to post to
  EXPECT_TRUE(Deliveries().empty());  // posted, not sent
  PumpUntil([] { return !Deliveries().empty(); });
  EXPECT_EQ(Deliveries(), std::vector<std::string>{"owner:" + std::to_string(UM_DUMMY_DELETE)});
}

}  // namespace
