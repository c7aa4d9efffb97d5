/*
 * Serves frame payloads from a buffer refilled by positional reads; a request that fits inside the
 * bytes already read needs no read at all.
 */
#include "convert/payload_window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace convert {

bool PayloadWindow::Open(const std::filesystem::path& path, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  file_ = UniqueFd(fd);
  // Zeroing filled_ keeps bytes read from a previously opened file from being served.
  filled_ = 0;
  return true;
}

const std::uint8_t* PayloadWindow::Get(std::uint64_t offset, std::size_t size) {
  readError_ = 0;
  if (!file_) {
    readError_ = EBADF;
    return nullptr;
  }
  if (offset >= start_ && offset - start_ + size <= filled_) return window_.data() + (offset - start_);
  // The window grows beyond 4 MiB only for a payload larger than that.
  window_.resize(std::max(kWindowBytes, size));
  start_ = offset;
  filled_ = 0;
  while (filled_ < window_.size()) {
    const ssize_t n = ::pread(file_.get(), window_.data() + filled_, window_.size() - filled_,
                              off_t(start_ + filled_));
    if (n < 0 && errno == EINTR) continue;
    // A read error is kept, while a zero-byte read leaves readError_ at 0, which LastProblem
    // reports as an early end.
    if (n < 0) readError_ = errno;
    if (n <= 0) break;
    filled_ += std::size_t(n);
  }
  return filled_ >= size ? window_.data() : nullptr;
}

std::string PayloadWindow::LastProblem() const {
  return readError_ != 0 ? std::string(std::strerror(readError_)) : std::string("the file ends early");
}

}  // namespace convert
