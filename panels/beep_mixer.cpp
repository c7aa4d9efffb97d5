/*
 * Keeps the beeps that are still sounding as voices. Each Mix spends a voice's delay first, adds
 * its samples into 32-bit sums, clips them to 16 bits and drops voices that have played through.
 */
#include "beep_mixer.h"

#include <algorithm>
#include <limits>

void BeepMixer::Add(Sound sound, std::size_t delay) {
  // A null or empty sound is ignored, so every voice has at least one sample.
  if (sound && !sound->empty()) voices_.push_back({std::move(sound), delay, 0});
}

bool BeepMixer::Mix(std::int16_t* out, std::size_t count) {
  std::vector<std::int32_t> sum(count, 0);
  for (Voice& voice : voices_) {
    // The delay is spent from this buffer first: a delay of 300 with count 256 gives skip 256,
    // leaves 44, and plays nothing this call.
    const std::size_t skip = std::min(voice.delay, count);
    voice.delay -= skip;
    const std::size_t n = std::min(count - skip, voice.sound->size() - voice.position);
    for (std::size_t i = 0; i < n; ++i) sum[skip + i] += (*voice.sound)[voice.position + i];
    voice.position += n;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position == v.sound->size(); });
  bool sounded = false;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = std::int16_t(std::clamp<std::int32_t>(sum[i], std::numeric_limits<std::int16_t>::min(),
                                                   std::numeric_limits<std::int16_t>::max()));
    sounded = sounded || out[i] != 0;
  }
  return sounded;
}
