#include "record/safe_file_name.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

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
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return {};
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (const std::error_code failed = CreateRecordingFolders(parent)) return failed;
  }
  // Another window recording in the same minute may have made it meanwhile.
  if (::mkdir(folder.c_str(), kRecordingFolderMode) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  if (!std::filesystem::is_directory(folder, ec)) return ec ? ec : std::make_error_code(std::errc::not_a_directory);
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
