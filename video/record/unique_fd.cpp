/*
 * Owns a descriptor that closes once, on move-assignment or destruction. Adds loops over writev
 * and pread that retry on EINTR and on partial transfers until every byte moves, or report
 * failure.
 */
#include "record/unique_fd.h"

#include <cerrno>
#include <unistd.h>

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // The held descriptor is closed before the other's is taken, and self-assignment is skipped so
    // it never closes its own.
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() { Close(); }

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  // Linux releases the descriptor even when close fails; never retry it.
  const int rc = ::close(std::exchange(fd_, -1));
  return rc == 0 ? 0 : errno;
}

int WriteAll(int fd, const void* data, std::size_t n) {
  iovec part{const_cast<void*>(data), n};
  return WriteAll(fd, &part, 1);
}

int WriteAll(int fd, iovec* parts, int count) {
  for (;;) {
    while (count > 0 && parts->iov_len == 0) {
      ++parts;
      --count;
    }
    if (count == 0) return 0;
    const ssize_t done = ::writev(fd, parts, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // writev returning 0 with bytes still pending is reported as a full disk.
    if (done == 0) return ENOSPC;
    // Skip what went out; a short write resumes inside the part it ended in.
    auto left = std::size_t(done);
    // Example: parts of 8 and 100 bytes with done=50 skip the first part, then resume 42 bytes
    // into the second with 58 left.
    while (left >= parts->iov_len) {
      left -= parts->iov_len;
      ++parts;
      if (--count == 0) return 0;
    }
    parts->iov_base = static_cast<std::uint8_t*>(parts->iov_base) + left;
    parts->iov_len -= left;
  }
}

bool ReadAllAt(int fd, void* data, std::size_t n, std::uint64_t offset) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, off_t(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Zero means end of file before n bytes, which counts as a short read.
    if (got == 0) return false;
    p += got;
    n -= std::size_t(got);
    offset += std::uint64_t(got);
  }
  return true;
}
