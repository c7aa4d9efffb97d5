#pragma once
// The program's four alarm sounds as sample data: mono 16-bit PCM, each a few
// notes with a short fade in and a decay so that nothing clicks.
#include <cstdint>
#include <string>
#include <vector>

namespace tones {

inline constexpr int kSampleRate = 22050;

struct Note {
  double hertz;       // 0 = silence
  int milliseconds;
  double decayPerSecond;  // exponential decay of the note's loudness
};

struct Sound {
  std::string name;  // file name without ".wav"
  std::vector<Note> notes;
};

// asterisk, exclamation, hand, default: the order of the sound list.
const std::vector<Sound>& AlarmSounds();

std::vector<std::int16_t> Render(const Sound& sound);

// A complete WAV file (RIFF, "fmt " PCM, "data") holding samples.
std::vector<std::uint8_t> WaveFile(const std::vector<std::int16_t>& samples);

}  // namespace tones
