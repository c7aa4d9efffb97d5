#pragma once
// Turns outside text (a window title holding a DVR name) into one file-name
// component that stays inside its folder, and creates recordings and their
// folders for the owner alone, without ever replacing an existing file.
#include "record/unique_fd.h"

#include <sys/types.h>

#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>

// Longest file name the file systems we write to accept, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Replaces path separators, control characters and leading dots with '_',
// gives "_" for empty text and cuts the result to maxBytes without splitting
// a UTF-8 character.
std::string SafeFileNameComponent(std::string_view text, std::size_t maxBytes = kMaxFileNameBytes);

// stem + suffix + extension within kMaxFileNameBytes; the stem is made safe
// and shortened so that suffix and extension are always kept.
std::string SafeFileName(std::string_view stem, std::string_view suffix, std::string_view extension);

// Footage is no business of the machine's other users: recordings and the
// folders made for them are the owner's alone, as the site database is,
// whatever the process umask allows.
inline constexpr mode_t kRecordingFileMode = 0600;
inline constexpr mode_t kRecordingFolderMode = 0700;

// Creates folder and its missing parents with kRecordingFolderMode; folders
// that exist already are left as they are. All or nothing: when one cannot
// be made, those made before it are removed again. A path of PATH_MAX bytes
// or more is refused (ENAMETOOLONG) before anything is made.
std::error_code CreateRecordingFolders(const std::filesystem::path& folder);

struct CreatedFile {
  UniqueFd file;
  std::filesystem::path path;
  int error = 0;  // errno when no file was created
};

// Creates folder/<stem><ext> exclusively for writing, with
// kRecordingFileMode; when that name exists,
// tries <stem>-1<ext>, <stem>-2<ext>, ... so that an existing file is never
// truncated or reused.
CreatedFile CreateExclusiveFile(const std::filesystem::path& folder, std::string_view stem,
                                std::string_view extension);
