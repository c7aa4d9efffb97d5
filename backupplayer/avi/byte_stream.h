#pragma once
// Byte stream interface of the backup player's file writers. The base class is
// a stream that does nothing; SFileStream (file_stream.h) is the real one, and
// tests put their own streams behind the same interface.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace KTX {

enum class SeekOrigin { Begin, Current, End };

class SStream {
 public:
  static constexpr int kModeRead = 1;   // open an existing file for reading
  static constexpr int kModeWrite = 2;  // create or truncate a file for reading and writing

  SStream() = default;
  SStream(const SStream&) = delete;
  SStream& operator=(const SStream&) = delete;
  virtual ~SStream() = default;

  virtual bool Open(const std::filesystem::path& /*path*/, int mode) {
    m_nMode = mode;
    return false;
  }
  virtual bool Close() { return false; }
  virtual bool IsOpen() const { return false; }
  virtual int GetMode() const { return m_nMode; }
  // Bytes read, 0 on failure.
  virtual std::size_t Read(void* /*buffer*/, std::size_t /*n*/) { return 0; }
  // Bytes accepted, 0 on failure.
  virtual std::size_t Write(const void* /*buffer*/, std::size_t /*n*/) { return 0; }
  virtual bool Flush() { return false; }
  virtual std::uint64_t GetLength() { return 0; }
  // 0 on success, -1 when the move (or the flush before it) failed.
  virtual int Seek(std::int64_t /*offset*/, SeekOrigin /*origin*/) { return 0; }
  virtual std::uint64_t GetSize() const { return 0; }
  virtual bool Check() { return true; }
  // Why the last failed operation failed; empty when nothing failed.
  virtual std::error_code GetError() const { return {}; }

 protected:
  int m_nMode = 0;
};

}  // namespace KTX
