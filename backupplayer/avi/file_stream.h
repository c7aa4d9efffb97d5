#pragma once
// A file behind the byte-stream interface, with an optional write buffer so a
// long run of small writes reaches the disk in large blocks.
#include "byte_stream.h"

#include <vector>

namespace KTX {

class SFileStream : public SStream {
 public:
  // capacity 0 writes straight through; otherwise writes are gathered in a
  // buffer of that size (unbuffered when the buffer cannot be allocated).
  explicit SFileStream(std::size_t capacity = 0);
  ~SFileStream() override;

  bool Open(const std::filesystem::path& path, int mode) override;
  bool Close() override;
  bool IsOpen() const override;
  int GetMode() const override;
  std::size_t Read(void* buffer, std::size_t n) override;
  std::size_t Write(const void* buffer, std::size_t n) override;
  bool Flush() override;
  std::uint64_t GetLength() override;
  int Seek(std::int64_t offset, SeekOrigin origin) override;
  std::uint64_t GetSize() const override;
  bool Check() override;
  std::error_code GetError() const override;

  std::size_t BufferCapacity() const { return m_buffer.size(); }

 private:
  bool WriteOut(const void* data, std::size_t n);
  void KeepErrno();

  // Owns one file descriptor; closing reports whether the system accepted it.
  class FileHandle {
   public:
    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }
    void Reset(int fd) {
      Close();
      m_fd = fd;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    bool Close();  // false when close() failed (its errno is kept)

   private:
    int m_fd = -1;
  };

  FileHandle m_hFile;
  std::vector<std::uint8_t> m_buffer;  // its size is the capacity
  std::size_t m_nBuffered = 0;
  std::error_code m_error;
};

}  // namespace KTX
