#pragma once
// Where the program's data lives: the folder of the running executable, unless
// the environment variable KARV_HOME names another folder.
#include <filesystem>

namespace program_folder {

// Full path of the running executable.
std::filesystem::path ExecutablePath();

// The program folder (absolute).
std::filesystem::path Root();

// A file of the program folder, e.g. File("db/db.mdb").
std::filesystem::path File(const std::filesystem::path& relative);

}  // namespace program_folder
