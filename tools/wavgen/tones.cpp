#include "tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tones {

namespace {

constexpr double kPeak = 0.5 * 32767;  // half of full scale: loud enough, never clipped
constexpr int kFadeMs = 5;            // fade in and out of every note

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

const std::vector<Sound>& AlarmSounds() {
  static const std::vector<Sound> sounds = {
      // a rising two-note chime
      {"asterisk", {{1046.5, 120, 6}, {1568.0, 220, 8}}},
      // two short pips
      {"exclamation", {{880.0, 90, 4}, {0, 60, 0}, {880.0, 90, 4}}},
      // a low, falling pair: something went wrong
      {"hand", {{523.3, 140, 5}, {392.0, 220, 7}}},
      // one plain beep
      {"default", {{750.0, 160, 3}}},
  };
  return sounds;
}

std::vector<std::int16_t> Render(const Sound& sound) {
  std::vector<std::int16_t> samples;
  const int fade = kSampleRate * kFadeMs / 1000;
  for (const Note& note : sound.notes) {
    const int count = kSampleRate * note.milliseconds / 1000;
    for (int i = 0; i < count; ++i) {
      double v = 0;
      if (note.hertz > 0) {
        const double t = double(i) / kSampleRate;
        const double edge = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        v = kPeak * edge * std::exp(-note.decayPerSecond * t) * std::sin(2 * std::numbers::pi * note.hertz * t);
      }
      samples.push_back(std::int16_t(std::lround(v)));
    }
  }
  return samples;
}

std::vector<std::uint8_t> WaveFile(const std::vector<std::int16_t>& samples) {
  const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kSampleRate);
  Put32(out, kSampleRate * 2);  // bytes per second
  Put16(out, 2);                // bytes per sample frame
  Put16(out, 16);               // bits per sample
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (std::int16_t s : samples) Put16(out, std::uint16_t(s));
  return out;
}

}  // namespace tones
