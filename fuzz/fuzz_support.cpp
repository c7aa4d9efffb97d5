/*
 * Puts together the fuzz helpers. Input consumes the input from the front and gives zero or empty
 * once it runs out. MemoryFile holds an input in an anonymous in-memory file reached through a
 * /proc path. A scratch folder per process is created on first use and removed at normal program
 * exit.
 */
#include "fuzz_support.h"

#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

std::uint8_t Input::Byte() {
  if (rest_.empty()) return 0;
  const std::uint8_t b = rest_.front();
  rest_ = rest_.subspan(1);
  return b;
}

std::uint32_t Input::U32() {
  std::uint32_t v = 0;
  // Little-endian: byte i fills bits 8i to 8i+7, so 01 02 03 04 gives 0x04030201. A short tail
  // reads as zeros.
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(Byte()) << (8 * i);
  return v;
}

std::string_view Input::Field() {
  std::size_t n = 0;
  while (n < rest_.size() && rest_[n] != 0xFF) ++n;
  const std::string_view field(reinterpret_cast<const char*>(rest_.data()), n);
  // The separator is skipped only when one was found: 41 FF 42 gives "A" and leaves 42.
  rest_ = rest_.subspan(n < rest_.size() ? n + 1 : n);
  return field;
}

// MFD_CLOEXEC keeps the descriptor out of child processes.
MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
  FUZZ_CHECK(fd_ >= 0);
  // write may take fewer bytes than asked, so the loop goes on until all are written. A zero or
  // failed write stops the run.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    FUZZ_CHECK(n > 0);
    done += std::size_t(n);
  }
}

MemoryFile::~MemoryFile() { ::close(fd_); }

// The path is this process's own descriptor link, so it opens only from this process and only
// while the object lives.
std::filesystem::path MemoryFile::Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

namespace {

struct Scratch {
  Scratch() {
    // In memory when the system offers it: file syncs then cost nothing.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    // The process id in the name keeps fuzz runs that share the system apart.
    folder = base / ("karv-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
  // The function-local static creates the folder on the first call and removes it when the program
  // ends normally.
  static const Scratch scratch;
  return scratch.folder;
}

void WriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A file that cannot be opened or fully written stops the run.
  FUZZ_CHECK(out.good());
}

Bytes ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fuzz
