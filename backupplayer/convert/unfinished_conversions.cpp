/*
 * Records each running conversion as a locked temporary note holding its source and target paths,
 * and at start collects the notes that no process holds locked. A note's descriptor stays open so
 * its flock lasts; the destructor unlinks the note and then closes it, while Keep() only closes
 * it.
 */
#include "convert/unfinished_conversions.h"

#include "convert/conversion_paths.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace convert {

namespace {

// Source and target, each ended by a NUL: a path may hold any other byte.
std::string NoteText(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::string text = source.string();
  text += '\0';
  text += target.string();
  text += '\0';
  return text;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write of zero bytes counts as failure, so the loop cannot spin; a write cut short by a
    // signal is retried.
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += std::size_t(put);
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string text;
  char bytes[4096];
  for (;;) {
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(bytes, std::size_t(got));
  }
}

}  // namespace

ConversionNote::ConversionNote(const std::filesystem::path& folder, const std::filesystem::path& source,
                               const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string name = (folder / "conversion-XXXXXX").string();
  // mkostemp fills in the X's in place, so name is the created file's path; O_CLOEXEC keeps the
  // descriptor, and its lock, out of programs the process launches.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return;
  // The note is synced before it counts as written, so a kill just after this still leaves both
  // paths on disk.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, NoteText(source, target)) || ::fsync(fd) != 0) {
    ::unlink(name.c_str());
    ::close(fd);
    return;
  }
  m_file = name;
  m_fd = fd;
}

ConversionNote::~ConversionNote() {
  if (m_fd < 0) return;
  // Gone before the lock is let go, so no other player reads it as a leftover.
  ::unlink(m_file.c_str());
  ::close(m_fd);
}

void ConversionNote::Keep() {
  if (m_fd < 0) return;
  ::close(m_fd);
  // From here the destructor removes nothing, and Written() is false.
  m_fd = -1;
}

std::vector<Unfinished> CollectUnfinished(const std::filesystem::path& folder) {
  std::vector<Unfinished> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    // Locked: a conversion runs. No link left: it has just ended.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    const std::string text = ReadAll(fd);
    const std::size_t end = text.find('\0');
    // For "a\0b\0" (size 4), end is 1 and the target is substr(2, 4 - 1 - 2), which is "b"; an
    // empty target or a missing final NUL is not reported, yet the note is still removed.
    if (end != std::string::npos && text.size() > end + 1 && text.back() == '\0') {
      Unfinished unfinished{text.substr(0, end), text.substr(end + 1, text.size() - end - 2)};
      RemoveWorkFile(unfinished.target);
      found.push_back(std::move(unfinished));
    }
    ::unlink(entry.path().c_str());
    ::close(fd);
  }
  return found;
}

}  // namespace convert
