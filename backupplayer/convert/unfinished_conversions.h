#pragma once
// Notes of the conversions under way, one small file each in a folder of the
// program folder, so that the next start of the player finds a conversion
// that never finished: one whose program was killed (its unfinished file is
// still there) or closed while it ran (the close removed that file).
//
// A note holds the source and the target path. The conversion keeps it open
// and locked (flock) while it runs, so a player started beside it never takes
// a conversion under way for a leftover; the lock goes with the process,
// however it ends.
#include <filesystem>
#include <vector>

namespace convert {

class ConversionNote {
 public:
  // Writes the note into folder (made when missing). A note that cannot be
  // written leaves the conversion without one: Written() is false.
  ConversionNote(const std::filesystem::path& folder, const std::filesystem::path& source,
                 const std::filesystem::path& target);
  // Forgets the conversion: the note goes, unless Keep() was called.
  ~ConversionNote();
  ConversionNote(const ConversionNote&) = delete;
  ConversionNote& operator=(const ConversionNote&) = delete;

  bool Written() const { return m_fd >= 0; }
  // The conversion did not finish: the note stays for the next start.
  void Keep();

 private:
  std::filesystem::path m_file;
  int m_fd = -1;
};

struct Unfinished {
  std::filesystem::path source;
  std::filesystem::path target;
};

// The conversions noted in folder that no running program holds: each one's
// unfinished file (WorkFile of its target) and its note are removed.
std::vector<Unfinished> CollectUnfinished(const std::filesystem::path& folder);

}  // namespace convert
