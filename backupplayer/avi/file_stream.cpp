/*
 * Wraps one POSIX file descriptor as a KTX::SStream, gathering writes in an optional in-memory
 * buffer. Read, Seek, GetLength and Close flush that buffer first, so the file's contents and
 * position match what the caller wrote. Each failure keeps errno in m_error, which Open clears,
 * and is reported through the return value.
 */
#include "file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(off_t) >= 8, "file positions past 4 GiB need a 64-bit off_t");

namespace KTX {

bool SFileStream::FileHandle::Close() {
  // Never opened or already closed counts as success, so Close can run more than once; Reset, Open
  // and the destructor all reach it.
  if (m_fd < 0) return true;
  const int result = ::close(m_fd);
  m_fd = -1;
  return result == 0;
}

SFileStream::SFileStream(std::size_t capacity) {
  m_nMode = kModeRead;
  if (capacity == 0) return;
  try {
    m_buffer.resize(capacity);
  } catch (const std::bad_alloc&) {
    m_buffer.clear();  // carry on unbuffered
  }
}

SFileStream::~SFileStream() { Close(); }

void SFileStream::KeepErrno() { m_error = std::error_code(errno, std::generic_category()); }

bool SFileStream::Open(const std::filesystem::path& path, int mode) {
  // Any file already open is flushed and closed first; an error from that close is then cleared
  // with m_error.
  Close();
  m_nMode = mode;
  m_error.clear();
  int flags = 0;
  // Read wins when both mode bits are set. Write creates or truncates the file, and the process
  // umask further narrows 0666.
  if (mode & kModeRead) {
    flags = O_RDONLY;
  } else if (mode & kModeWrite) {
    flags = O_RDWR | O_CREAT | O_TRUNC;
  } else {
    m_error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) KeepErrno();
  m_hFile.Reset(fd);
  return m_hFile.Valid();
}

bool SFileStream::Close() {
  if (!m_hFile.Valid()) return true;
  bool ok = Flush();
  if (!m_hFile.Close()) {
    if (ok) KeepErrno();  // a delayed write error can surface only here
    ok = false;
  }
  m_nBuffered = 0;
  return ok;
}

bool SFileStream::IsOpen() const { return m_hFile.Valid(); }

int SFileStream::GetMode() const { return m_nMode; }

std::size_t SFileStream::Read(void* buffer, std::size_t n) {
  if (!m_hFile.Valid()) return 0;
  // Bytes still in the write buffer belong before the file pointer; write them
  // out first, or the read would see stale data and the later flush would land
  // where the read left the pointer.
  if (!Flush()) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(m_hFile.Get(), out + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      KeepErrno();
      return 0;
    }
    if (got == 0) break;  // end of file
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool SFileStream::WriteOut(const void* data, std::size_t n) {
  const auto* in = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    const ssize_t put = ::write(m_hFile.Get(), in, n);
    if (put < 0 && errno == EINTR) continue;
    // A write that accepts zero bytes would loop forever, so it is reported as a full disk
    // (ENOSPC).
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      KeepErrno();
      return false;
    }
    in += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

std::size_t SFileStream::Write(const void* buffer, std::size_t n) {
  if (!m_hFile.Valid()) return 0;
  if (m_buffer.empty()) return WriteOut(buffer, n) ? n : 0;
  // A write that would fill the buffer flushes it first. With capacity 8 and 5 bytes held, a
  // 3-byte write flushes the 5 and then holds the 3; a 20-byte write flushes and then goes
  // straight to the file, since it cannot fit.
  if (m_nBuffered + n >= m_buffer.size() && !Flush()) return 0;
  if (n > m_buffer.size()) return WriteOut(buffer, n) ? n : 0;
  std::memcpy(m_buffer.data() + m_nBuffered, buffer, n);
  m_nBuffered += n;
  return n;
}

bool SFileStream::Flush() {
  if (m_nBuffered == 0 || !m_hFile.Valid()) return true;
  const std::size_t pending = m_nBuffered;
  m_nBuffered = 0;  // bytes that cannot be written are dropped, not retried elsewhere
  return WriteOut(m_buffer.data(), pending);
}

std::uint64_t SFileStream::GetLength() {
  // Flushes so that the size fstat reports includes buffered bytes; GetSize alone leaves them out.
  Flush();
  return GetSize();
}

int SFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  if (!m_hFile.Valid()) return -1;
  // Buffered bytes are written at the old position before the move. The move is still tried when
  // the flush failed, but the call then returns -1.
  const bool flushed = Flush();
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET
                     : origin == SeekOrigin::Current ? SEEK_CUR
                                                     : SEEK_END;
  if (::lseek(m_hFile.Get(), static_cast<off_t>(offset), whence) < 0) {
    KeepErrno();
    return -1;
  }
  return flushed ? 0 : -1;
}

std::uint64_t SFileStream::GetSize() const {
  struct stat info {};
  if (!m_hFile.Valid() || ::fstat(m_hFile.Get(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

bool SFileStream::Check() { return true; }

std::error_code SFileStream::GetError() const { return m_error; }

}  // namespace KTX
