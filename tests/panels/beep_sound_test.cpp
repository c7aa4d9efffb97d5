// The beeps' pieces without a sound device: the mixer that lets beeps
// overlap, and the reading of the sound files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "beep_mixer.h"
#include "program_folder.h"
#include "wav_sound.h"

namespace {

// Wraps the samples in the shared, const vector that the mixer takes as a sound.
BeepMixer::Sound SoundOf(std::vector<std::int16_t> samples) {
  return std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
}

std::vector<std::int16_t> Mix(BeepMixer& mixer, std::size_t n) {
  // The buffer is pre-filled with 77 so the test shows that Mix writes every sample, the zeros
  // after all sounds end included.
  std::vector<std::int16_t> out(n, 77);
  mixer.Mix(out.data(), n);
  return out;
}

// Two samples of the first sound remain when the second is added at offset 1. The output is 1000,
// then 1000 + 10 = 1010, then 20, 30, and 0 once both have ended.
TEST(BeepMixer, ABeepStartingOverAnotherAddsToItAndBothPlayWhole) {
  BeepMixer mixer;
  mixer.Add(SoundOf({1000, 1000, 1000, 1000}));
  EXPECT_EQ(Mix(mixer, 2), (std::vector<std::int16_t>{1000, 1000}));
  mixer.Add(SoundOf({10, 20, 30}), 1);
  EXPECT_EQ(Mix(mixer, 5), (std::vector<std::int16_t>{1000, 1010, 20, 30, 0}));
  EXPECT_TRUE(mixer.Idle());
  EXPECT_EQ(Mix(mixer, 2), (std::vector<std::int16_t>{0, 0}));

  mixer.Add(SoundOf({30000, -30000}));
  mixer.Add(SoundOf({30000, -30000}));
  // Here 30000 + 30000 = 60000 and -60000, which land on the int16 limits.
  EXPECT_EQ(Mix(mixer, 2), (std::vector<std::int16_t>{32767, -32768}));  // clipped, not wrapped
  mixer.Add(nullptr);
  mixer.Add(SoundOf({}));
  // A null sound and an empty one both leave the mixer idle.
  EXPECT_TRUE(mixer.Idle());
}

// A WAV file: "fmt " with the given fields, then the data chunk (its size as
// stated, and as many bytes as given).
std::vector<std::uint8_t> Wav(int format, int channels, int rate, int bits, std::uint32_t statedData,
                              std::vector<std::uint8_t> data, bool oddChunkFirst = false) {
  std::vector<std::uint8_t> out;
  out.reserve(64 + data.size());
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  // The RIFF size field is written as 0, and the readable cases show the parser accepts that.
  tag("RIFF");
  put(0, 4);
  tag("WAVE");
  if (oddChunkFirst) {
    tag("LIST");
    put(3, 4);
    out.insert(out.end(), {1, 2, 3, 0});  // padded to an even length
  }
  tag("fmt ");
  put(16, 4);
  put(std::uint32_t(format), 2);
  put(std::uint32_t(channels), 2);
  put(std::uint32_t(rate), 4);
  // For mono 16-bit at 22050 Hz, the byte rate is 22050 × 1 × 16 / 8 = 44100 and the block
  // alignment is 2.
  put(std::uint32_t(rate * channels * bits / 8), 4);
  put(std::uint32_t(channels * bits / 8), 2);
  put(std::uint32_t(bits), 2);
  tag("data");
  put(statedData, 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(WavSound, OnlyMonoSixteenBitPcmIsRead) {
  const std::vector<std::uint8_t> two = {0x10, 0x00, 0xF0, 0xFF};  // 16, -16
  std::vector<std::uint8_t> noData = Wav(1, 1, 22050, 16, 4, two);
  // The last 12 bytes are the data tag, its 4-byte size and the 4 sample bytes, so only the RIFF
  // header and fmt chunk remain.
  noData.erase(noData.end() - 12, noData.end());  // no data chunk
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool read;
  };
  const std::vector<Case> cases = {
      {"mono 16-bit PCM", Wav(1, 1, 22050, 16, 4, two), true},
      {"behind another chunk of odd length", Wav(1, 1, 22050, 16, 4, two, true), true},
      {"stereo", Wav(1, 2, 22050, 16, 4, two), false},
      {"8-bit", Wav(1, 1, 22050, 8, 4, two), false},
      {"float", Wav(3, 1, 22050, 32, 4, two), false},
      {"no rate", Wav(1, 1, 0, 16, 4, two), false},
      {"data longer than the file", Wav(1, 1, 22050, 16, 400, two), false},
      {"no data chunk", noData, false},
      {"not RIFF", std::vector<std::uint8_t>(40, 0), false},
  };
  for (const Case& c : cases) {
    const auto sound = ParseWavSound(c.bytes);
    EXPECT_EQ(sound.has_value(), c.read) << c.what;
    if (sound) {
      EXPECT_EQ(sound->sampleRate, 22050) << c.what;
      EXPECT_EQ(sound->samples, (std::vector<std::int16_t>{16, -16})) << c.what;
    }
  }
}

// Every file must be 22050 Hz and longer than a tenth of a second, that is more than 2205 samples.
TEST(WavSound, TheProgramsSoundFilesAreRead) {
  for (const char* name : {"asterisk", "exclamation", "hand", "default"}) {
    const auto sound =
        ReadWavSound(std::filesystem::path(KARV_PROGRAM_DIR) / "Sound" / (std::string(name) + ".wav"));
    ASSERT_TRUE(sound) << name;
    EXPECT_EQ(sound->sampleRate, 22050) << name;  // one stream plays them all
    EXPECT_GT(sound->samples.size(), 22050u / 10) << name;
  }
}

}  // namespace
