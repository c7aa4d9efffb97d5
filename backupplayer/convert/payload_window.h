#pragma once
// Reads the payloads of a recording's frames in file order through one large
// window, so a long recording is read in a few big reads instead of one per
// frame. Positional reads only: safe next to another reader of the same file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "record/unique_fd.h"

namespace convert {

class PayloadWindow {
 public:
  static constexpr std::size_t kWindowBytes = 4 << 20;

  // errno in error when the file cannot be opened.
  bool Open(const std::filesystem::path& path, int* error);
  // The size bytes at offset, valid until the next call; null when the file
  // ends before them or cannot be read.
  const std::uint8_t* Get(std::uint64_t offset, std::size_t size);
  // Why the last Get returned null: the read error's text, or "the file ends
  // early" (the file shrank after it was indexed).
  std::string LastProblem() const;

 private:
  UniqueFd file_;
  std::vector<std::uint8_t> window_;
  std::uint64_t start_ = 0;  // file offset of window_[0]
  std::size_t filled_ = 0;   // bytes of window_ that hold file data
  int readError_ = 0;        // errno of the last failed read, 0 after a short one
};

}  // namespace convert
