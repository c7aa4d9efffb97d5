// The DVR simulator's media, without a connection: its test streams split
// into one picture per access unit (and a picture too long for a frame
// refused), and its sound coder, whose tone decodes back to the sine.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "access_units.h"
#include "audio/ima_adpcm_decoder.h"
#include "channel_feed.h"
#include "dvr_frames.h"
#include "dvr_simulator.h"
#include "dvrsim_test_support.h"
#include "ima_adpcm.h"
#include "tone_track.h"

using namespace dvrsim;
using Bytes = std::vector<std::uint8_t>;

namespace {

TEST(DvrSimAccessUnits, FixturesSplitIntoOnePicturePerUnit) {
  struct Case {
    const char* file;
    std::size_t pictures;
  };
  for (const Case& c : {Case{"cif_ntsc.264", 45}, Case{"d1_big_keyframes.264", 31}}) {
    SCOPED_TRACE(c.file);
    std::ifstream in(Fixture(c.file), std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const AccessUnitList units = SplitAccessUnits(file);
    ASSERT_EQ(units.size(), c.pictures);
    Bytes joined;
    for (std::size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(units[i].key, i % 30 == 0) << "unit " << i;  // the streams have a key frame every 30
      joined.insert(joined.end(), units[i].bytes.begin(), units[i].bytes.end());
    }
    EXPECT_EQ(joined, file);
    // A key frame carries the parameter sets in front: SPS (NAL type 7) first.
    EXPECT_EQ(units[30].bytes[4] & 0x1F, 7);
  }
}

TEST(DvrSimAccessUnits, APictureTooLongForOneFrameIsRefused) {
  QTemporaryDir dir;
  const std::size_t largest = dvrproto::kMaxFrameVideoBytes - dvrproto::kFrameDescSize;
  const std::filesystem::path fits = dir.filePath("fits.264").toStdString();
  const std::filesystem::path tooLong = dir.filePath("too_long.264").toStdString();
  WriteFile(fits, {SyntheticPicture(100, 1), SyntheticPicture(largest, 2)});
  WriteFile(tooLong, {SyntheticPicture(100, 1), SyntheticPicture(largest + 1, 2)});
  EXPECT_EQ(LoadAccessUnits(fits)->back().bytes.size(), largest);
  EXPECT_THROW(LoadAccessUnits(tooLong), std::runtime_error);
  SimConfig config;
  config.channel = {{.stream = tooLong}};
  EXPECT_THROW(DvrSimulator{config}, std::runtime_error);
}

TEST(DvrSimAdpcm, ToneDecodesBackToTheSine) {
  // The standard IMA ADPCM decoder, WAV block layout.
  static constexpr int kSteps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static constexpr int kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
  AdpcmTone tone(440.0, 6000);
  const Bytes audio = tone.Next(1024);
  ASSERT_EQ(audio.size(), 1024u);
  std::vector<int> samples;
  for (std::size_t at = 0; at < audio.size(); at += kAdpcmBlockBytes) {
    int predictor = std::int16_t(audio[at] | audio[at + 1] << 8);
    int index = audio[at + 2];
    ASSERT_LE(index, 88);
    EXPECT_EQ(audio[at + 3], 0);
    samples.push_back(predictor);
    for (std::size_t i = 4; i < kAdpcmBlockBytes; ++i) {
      for (int nibble : {audio[at + i] & 0xF, audio[at + i] >> 4}) {
        const int step = kSteps[index];
        int delta = step >> 3;
        if (nibble & 4) delta += step;
        if (nibble & 2) delta += step >> 1;
        if (nibble & 1) delta += step >> 2;
        predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
        index = std::clamp(index + kIndex[nibble], 0, 88);
        samples.push_back(predictor);
      }
    }
  }
  ASSERT_EQ(samples.size(), 1600u);  // a KiB is 64 blocks of 25 samples
  double worst = 0;
  for (std::size_t i = 25; i < samples.size(); ++i) {  // the step size settles within the first block
    const double expected = 6000 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / kAudioSampleRate);
    worst = std::max(worst, std::abs(samples[i] - expected));
  }
  EXPECT_LT(worst, 600);  // within a tenth of the amplitude
}

// Every n-th KiB of a channel's sound carries the tone an octave up, and the
// listener is told as the frame that carries it is handed out.
TEST(DvrSimAdpcm, MarkedSoundIsAnOctaveUp) {
  ChannelSetup setup{.stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264"};
  setup.soundMarkEvery = 3;
  int marks = 0;
  std::vector<int> markedChunks;
  std::vector<double> tones;  // per KiB sent
  setup.soundMarked = [&] { ++marks; };
  ChannelFeed feed(1, setup, LoadAccessUnits(setup.stream));
  ImaAdpcmDecoder decoder;
  while (tones.size() < 7) {
    const DvrFrame frame = feed.NextFrame();
    if (frame.desc.audioBytes == 0) continue;
    std::vector<std::int16_t> samples;
    decoder.Decode(frame.bytes.data() + frame.desc.videoBytes, frame.desc.audioBytes, samples);
    tones.push_back(TrackTones(samples, kAudioSampleRate, samples.size())[0].hertz);
    if (marks > int(markedChunks.size())) markedChunks.push_back(int(tones.size()));
  }
  EXPECT_EQ(markedChunks, (std::vector<int>{3, 6}));
  for (std::size_t k = 0; k < tones.size(); ++k)
    EXPECT_NEAR(tones[k], (k + 1) % 3 == 0 ? 1100 : 550, 3) << "KiB " << k + 1;
}

}  // namespace
