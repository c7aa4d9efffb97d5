#pragma once
// The beeps as the sound device pulls them: every beep asked for plays whole,
// from the moment it was asked for, mixed over any still sounding, so a beep
// never cuts short the one before it (a device that played one sound at a
// time restarted it and lost the rest). Plain data, no device: the player
// feeds it to the sound device, tests call it directly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BeepMixer {
 public:
  using Sound = std::shared_ptr<const std::vector<std::int16_t>>;

  // Starts a sound after `delay` samples of the next Mix.
  void Add(Sound sound, std::size_t delay = 0);
  // Fills out with the sum of what sounds (clipped), silence elsewhere, and
  // moves on by out's length. Returns whether anything sounded.
  bool Mix(std::int16_t* out, std::size_t count);
  bool Idle() const { return voices_.empty(); }

 private:
  struct Voice {
    Sound sound;
    std::size_t delay = 0;     // samples before it starts
    std::size_t position = 0;  // next sample of sound
  };
  std::vector<Voice> voices_;
};
