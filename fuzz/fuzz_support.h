#pragma once
// What the fuzz targets share: a property that does not hold stops the run
// like a crash, naming itself; the input taken apart field by field; and
// files that hold an input for code that reads files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(holds)                                                                   \
  do {                                                                                      \
    if (!(holds)) {                                                                         \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #holds); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Takes an input apart from the front; past its end every value is zero or empty.
class Input {
 public:
  explicit Input(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  std::uint8_t Byte();
  std::uint32_t U32();
  // Bytes up to the next 0xFF separator (dropped) or the end.
  std::string_view Field();
  std::span<const std::uint8_t> Rest() const { return rest_; }

 private:
  std::span<const std::uint8_t> rest_;
};

// An input as a file in memory, for code that opens a path.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::filesystem::path Path() const;

 private:
  int fd_;
};

// A folder of its own for the run (in memory where possible), removed at exit.
const std::filesystem::path& ScratchFolder();
void WriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
// The file's bytes; empty when it is missing.
Bytes ReadFile(const std::filesystem::path& file);

}  // namespace fuzz
