// karv_wavgen <folder>: writes asterisk.wav, exclamation.wav, hand.wav and
// default.wav into folder. Each file is written beside its target and renamed
// into place, so an interrupted run never leaves half a file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tones.h"

namespace fs = std::filesystem;

namespace {

bool WriteAtomically(const fs::path& target, const std::vector<std::uint8_t>& bytes) {
  fs::path partial = target;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "karv_wavgen: cannot write %s\n", partial.c_str());
      return false;
    }
  }
  std::error_code ec;
  fs::rename(partial, target, ec);
  if (ec) {
    std::fprintf(stderr, "karv_wavgen: cannot replace %s: %s\n", target.c_str(), ec.message().c_str());
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const tones::Sound& sound : tones::AlarmSounds()) {
    if (!WriteAtomically(folder / (sound.name + ".wav"), tones::WaveFile(tones::Render(sound)))) return 1;
  }
  return 0;
}
