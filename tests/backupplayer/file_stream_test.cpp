// KTX::SFileStream: buffered writes land where and when they should, and
// failures are reported.
#include "avi/file_stream.h"

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Reads the file in binary mode, so the expected strings are compared byte for byte.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh temporary folder per test. path_ is declared after dir_, so dir_ already exists when
// path_ is built from it.
class FileStreamTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  std::string path_ = dir_.filePath("stream.bin").toStdString();
};

TEST_F(FileStreamTest, WritesSeeksAndReadsAlikeWithAndWithoutBuffer) {
  // Capacity 0 is unbuffered. The others cover 1 (below every block), 4 and 6 (between the block
  // sizes) and 64 (above the whole 27-byte result).
  for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{6},
                               std::size_t{64}}) {
    SCOPED_TRACE(capacity);
    KTX::SFileStream stream(capacity);
    EXPECT_EQ(stream.BufferCapacity(), capacity);
    EXPECT_FALSE(stream.IsOpen());
    ASSERT_TRUE(stream.Open(path_, KTX::SStream::kModeWrite));
    EXPECT_EQ(stream.GetMode(), KTX::SStream::kModeWrite);
    // Blocks below, at and above the capacity, then a patch of earlier bytes.
    for (const char* block : {"abc", "d", "efghij", "klmnopqrstuvwxyz"})
      EXPECT_EQ(stream.Write(block, std::strlen(block)), std::strlen(block));
    // The four blocks add up as 3 + 1 + 6 + 16 = 26.
    EXPECT_EQ(stream.GetLength(), 26u);
    EXPECT_EQ(stream.Seek(2, KTX::SeekOrigin::Begin), 0);
    EXPECT_EQ(stream.Write("CD", 2), 2u);
    // End minus 2 is offset 24, so "YZ!" overwrites y and z and grows the file to 27 bytes.
    EXPECT_EQ(stream.Seek(-2, KTX::SeekOrigin::End), 0);
    EXPECT_EQ(stream.Write("YZ!", 3), 3u);
    // A read right after buffered writes sees them and does not move them.
    EXPECT_EQ(stream.Seek(0, KTX::SeekOrigin::Begin), 0);
    EXPECT_EQ(stream.Write("A", 1), 1u);
    char got[4] = {};
    // The read starts at offset 1, just after the "A", and sees the patched "CD".
    EXPECT_EQ(stream.Read(got, 3), 3u);
    EXPECT_EQ(std::string(got, 3), "bCD");
    EXPECT_TRUE(stream.Close());
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(Contents(path_), "AbCDefghijklmnopqrstuvwxYZ!");
  }
}

TEST_F(FileStreamTest, ReadModeOpensOnlyExistingFiles) {
  KTX::SFileStream stream;
  // Opening a file that does not exist fails, and the error is kept for GetError.
  EXPECT_FALSE(stream.Open(path_, KTX::SStream::kModeRead));
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(stream.GetError(), std::errc::no_such_file_or_directory);
  std::ofstream(path_, std::ios::binary) << "0123456789";
  ASSERT_TRUE(stream.Open(path_, KTX::SStream::kModeRead));
  EXPECT_EQ(stream.GetSize(), 10u);
  EXPECT_EQ(stream.Write("x", 1), 0u);  // read-only
  EXPECT_EQ(stream.Seek(7, KTX::SeekOrigin::Begin), 0);
  char got[8] = {};
  // Seeking to 7 in a 10-byte file leaves only 3 bytes, so the short count is correct.
  EXPECT_EQ(stream.Read(got, 8), 3u);  // up to the end of the file
  EXPECT_EQ(std::string(got, 3), "789");
}

TEST_F(FileStreamTest, FailedWritesAreReportedNotSwallowed) {
  // /dev/full opens for writing, but every write to it fails with no space on the device.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  KTX::SFileStream unbuffered(0);
  ASSERT_TRUE(unbuffered.Open("/dev/full", KTX::SStream::kModeWrite));
  EXPECT_EQ(unbuffered.Write("abc", 3), 0u);
  EXPECT_EQ(unbuffered.GetError(), std::errc::no_space_on_device);

  KTX::SFileStream buffered(8);
  ASSERT_TRUE(buffered.Open("/dev/full", KTX::SStream::kModeWrite));
  // Three bytes fit in the 8-byte buffer, so nothing reaches the device yet.
  EXPECT_EQ(buffered.Write("abc", 3), 3u);  // still in the buffer
  // 3 + 6 = 9 overflows the buffer, which forces the failing write-out.
  EXPECT_EQ(buffered.Write("defghi", 6), 0u);  // needs the buffer written out first
  EXPECT_EQ(buffered.Write("abc", 3), 3u);
  EXPECT_FALSE(buffered.Flush());
  EXPECT_EQ(buffered.Write("abcdefghijk", 11), 0u);  // larger than the buffer
  EXPECT_EQ(buffered.Write("abc", 3), 3u);
  // Close reports the failure of the bytes still buffered.
  EXPECT_FALSE(buffered.Close());
  EXPECT_EQ(buffered.GetError(), std::errc::no_space_on_device);
}

}  // namespace
