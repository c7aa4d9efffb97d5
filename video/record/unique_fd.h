#pragma once
// Owns one POSIX file descriptor. Close() reports the result, because a
// failed close can be the first sign of data that never reached the disk.
#include <cstddef>
#include <cstdint>
#include <sys/uio.h>
#include <utility>

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes the descriptor; returns 0 or the errno of the failed close.
  int Close();

 private:
  int fd_ = -1;
};

// Writes all n bytes, resuming after short writes and signals; returns 0 or
// an errno (ENOSPC when the disk accepts nothing more).
int WriteAll(int fd, const void* data, std::size_t n);
// The same for several buffers written in order, in one system call when the
// kernel takes them whole. parts is advanced past what was written.
int WriteAll(int fd, iovec* parts, int count);

// Reads exactly n bytes at offset; false on a short read or an error.
bool ReadAllAt(int fd, void* data, std::size_t n, std::uint64_t offset);
