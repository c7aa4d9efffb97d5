/*
 * Locates the program folder: a non-empty KARV_HOME, made absolute against the working directory,
 * else the executable's folder.
 */
#include "program_folder.h"

#include <cstdlib>
#include <system_error>

namespace program_folder {

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // On failure the path is empty, so Root() is empty and File() returns relative unchanged.
  return ec ? std::filesystem::path{} : exe;
}

std::filesystem::path Root() {
  if (const char* home = std::getenv("KARV_HOME"); home && *home) {
    return std::filesystem::absolute(home);
  }
  return ExecutablePath().parent_path();
}

std::filesystem::path File(const std::filesystem::path& relative) { return Root() / relative; }

}  // namespace program_folder
