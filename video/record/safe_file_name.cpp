#include "record/safe_file_name.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Enough to get past any run of restarts within one minute; beyond it
// something is wrong with the folder and an error is the honest answer.
constexpr int kMaxCollisionSuffix = 9999;

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string CutUtf8(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  while (cut > 0 && IsUtf8Continuation(text[cut])) --cut;
  text.resize(cut);
  return text;
}

// Folders are walked by descriptor, one name at a time, so making a deep
// path costs time and memory in proportion to its length. O_PATH: a folder
// on the way may be one the owner can enter but not list.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

struct FolderStep {
  std::string name;
  bool made;  // by this call
};

// Takes the folders made back out, deepest first: dir is the folder of the
// last step and ".." leads from each step to the one before. Stops at a
// folder that is not empty: someone else has put something in it meanwhile.
void RemoveMadeFolders(UniqueFd dir, const std::vector<FolderStep>& steps) {
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    UniqueFd parent(::openat(dir.get(), "..", kFolderFlags));
    if (!parent) return;
    if (step->made && ::unlinkat(parent.get(), step->name.c_str(), AT_REMOVEDIR) != 0) return;
    dir = std::move(parent);
  }
}

}  // namespace

std::string SafeFileNameComponent(std::string_view text, std::size_t maxBytes) {
  std::string out(text);
  bool leading = true;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F || (leading && c == '.')) c = '_';
    if (c != '_') leading = false;
  }
  // The loop keeps replacing dots while only replacements precede them, so
  // "..x" becomes "__x" and no name can start with a dot.
  out = CutUtf8(std::move(out), maxBytes);
  if (out.empty()) out = "_";
  return out;
}

std::string SafeFileName(std::string_view stem, std::string_view suffix, std::string_view extension) {
  const std::size_t reserved = suffix.size() + extension.size();
  const std::size_t room = reserved < kMaxFileNameBytes ? kMaxFileNameBytes - reserved : 1;
  return SafeFileNameComponent(stem, room) + std::string(suffix) + std::string(extension);
}

std::error_code CreateRecordingFolders(const std::filesystem::path& folder) {
  const std::string& path = folder.native();
  if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  // Folders past the limit could be made one inside the other, but no file
  // in them could be opened by its path.
  if (path.size() >= PATH_MAX) return std::make_error_code(std::errc::filename_too_long);
  UniqueFd dir(::open(path.front() == '/' ? "/" : ".", kFolderFlags));
  if (!dir) return {errno, std::generic_category()};
  std::vector<FolderStep> steps;  // from the first folder made here on
  for (std::string_view rest = path; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string name(rest.substr(0, slash));
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (name.empty() || name == ".") continue;
    UniqueFd next(::openat(dir.get(), name.c_str(), kFolderFlags));
    bool made = false;
    if (!next && errno == ENOENT) {
      // Another window recording in the same minute may make it meanwhile.
      made = ::mkdirat(dir.get(), name.c_str(), kRecordingFolderMode) == 0;
      if (made || errno == EEXIST) next = UniqueFd(::openat(dir.get(), name.c_str(), kFolderFlags));
    }
    if (!next) {
      const int error = errno;
      if (made) ::unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR);
      RemoveMadeFolders(std::move(dir), steps);
      return {error, std::generic_category()};
    }
    if (made || !steps.empty()) steps.push_back({name, made});
    dir = std::move(next);
  }
  return {};
}

CreatedFile CreateExclusiveFile(const std::filesystem::path& folder, std::string_view stem,
                                std::string_view extension) {
  CreatedFile result;
  for (int n = 0; n <= kMaxCollisionSuffix; ++n) {
    const std::string suffix = n == 0 ? std::string() : "-" + std::to_string(n);
    const auto path = folder / SafeFileName(stem, suffix, extension);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kRecordingFileMode);
    if (fd >= 0) {
      result.file = UniqueFd(fd);
      result.path = path;
      result.error = 0;
      return result;
    }
    result.error = errno;
    result.path = path;
    if (errno != EEXIST) return result;
  }
  return result;
}
