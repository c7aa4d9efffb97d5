// Converting .264 recordings to AVI: stream parameters, every frame's video
// and audio in the file with key frames from their descriptors, FFmpeg's
// reading of the result, decoded pictures equal to the source's, and files
// that continue past the first RIFF.
#include "convert/avi_stream_setup.h"
#include "convert_test_support.h"

using namespace convert_test;

namespace {

// FramesPerSecond maps a rate code and a PAL flag to a frame rate; a code outside 0 to 4 gives 0.
// The 1e-9 tolerance means each value must match the listed fraction almost exactly, so 1000.0 /
// 79 and 1000.0 / 998 stay written as fractions.
TEST(ConvertStreamSetup, FramesPerSecondFollowThePlayersPacing) {
  struct Case {
    int rate;
    bool pal;
    double fps;
  };
  const Case cases[] = {
      {0, false, 29.97}, {1, false, 14.99}, {2, false, 7.49}, {3, false, 3.0}, {4, false, 1000.0 / 998},
      {0, true, 25.0},   {1, true, 1000.0 / 79}, {2, true, 6.25}, {3, true, 3.0}, {4, true, 1000.0 / 998},
      {5, false, 0.0},   {-1, true, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(convert::FramesPerSecond(c.rate, c.pal), c.fps, 1e-9) << "rate " << c.rate << " pal " << c.pal;
}

// dwRate and microSecPerFrame are the frame rate scaled and truncated. For the NTSC rate code 0,
// 29.97 * 65536 = 1964113.92, stored as 1964113, and 1e6 / 29.97 = 33366.7, stored as 33366.
struct RecordingCase {
  const char* stream;
  int pal;
  int rate;
  int resolution;
  int width, height;
  std::uint32_t dwRate, microSecPerFrame;
};

// Each RecordingCase below runs this whole test once, against its own fixture stream.
class ConvertRecording : public ConvertTest, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(ConvertRecording, EveryFrameAndItsAudioReachTheAvi) {
  const RecordingCase& c = GetParam();
  // The fixture returns the source file together with the video payloads, audio bytes and
  // per-frame key flags it wrote, and the AVI read-back is compared against those.
  const auto rec = Make("in.264", {.stream = c.stream, .rateCode = c.rate, .pal = c.pal, .resolution = c.resolution});
  const fs::path avi = Path("in.avi");
  const convert::Result result = convert::AviConversion(rec.file, avi).Run();
  ASSERT_EQ(result.outcome, convert::Outcome::kDone) << result.error;
  EXPECT_EQ(result.frames, rec.FrameCount());

  const ReadBack r = ReadAvi(avi);
  ASSERT_EQ(r.video.data.size(), std::size_t(rec.FrameCount()));
  for (int i = 0; i < rec.FrameCount(); ++i) {
    EXPECT_EQ(r.video.data[std::size_t(i)], rec.video[std::size_t(i)]) << "frame " << i;
    EXPECT_EQ(r.video.key[std::size_t(i)], rec.FrameUnit(i).key) << "frame " << i;
  }
  // The audio must come back byte for byte and split into one chunk per 16-byte block, so no block
  // is merged, split or dropped.
  EXPECT_EQ(r.AllAudio(), rec.audio);
  EXPECT_EQ(r.audio.data.size(), rec.audio.size() / 16);
  for (const Bytes& block : r.audio.data) EXPECT_EQ(block.size(), 16u);

  // Avih takes an index in 32-bit words, so 0 is dwMicroSecPerFrame, 3 is dwFlags, 4 is
  // dwTotalFrames, and 8 and 9 are width and height; Strh takes a byte offset into the stream
  // header.
  EXPECT_EQ(r.Avih(0), c.microSecPerFrame);
  EXPECT_EQ(r.Avih(3), 0x810u);
  EXPECT_EQ(r.Avih(4), std::uint32_t(rec.FrameCount()));  // dwTotalFrames: video frames
  EXPECT_EQ(r.Avih(8), std::uint32_t(c.width));
  EXPECT_EQ(r.Avih(9), std::uint32_t(c.height));
  EXPECT_EQ(r.Dmlh(0), std::uint32_t(rec.FrameCount()));
  // With dwScale fixed at 65536, dwRate carries the frame rate in 16.16 fixed point.
  EXPECT_EQ(r.Strh(0, 20), 65536u);       // dwScale
  EXPECT_EQ(r.Strh(0, 24), c.dwRate);     // dwRate
  EXPECT_EQ(r.Strh(0, 32), std::uint32_t(rec.FrameCount()));  // dwLength
  // A 16-byte mono IMA ADPCM block holds 1 + 24 = 25 samples, so dwRate / dwScale gives 7899 / 25,
  // about 316 blocks per second.
  EXPECT_EQ(r.Strh(1, 20), 25u);
  EXPECT_EQ(r.Strh(1, 24), 7899u);

  // Without ffmpeg the structural checks above have already run; only the checks against FFmpeg's
  // reading are skipped.
  if (!avi_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const std::string size = "width=" + std::to_string(c.width) + "\nheight=" + std::to_string(c.height) + "\n";
  EXPECT_EQ(ProbeStream(avi, "v:0", "codec_name,width,height,nb_read_packets"),
            "codec_name=h264\n" + size + "nb_read_packets=" + std::to_string(rec.FrameCount()) + "\n");
  EXPECT_EQ(ProbeStream(avi, "a:0", "codec_name,sample_rate,channels"),
            "codec_name=adpcm_ima_wav\nsample_rate=7899\nchannels=1\n");
  // Each line of the CSV output holds one packet's flags, and a key packet's flags start with K,
  // so the count must equal the source's key frames.
  const CommandResult flags = RunCommand({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                          "packet=flags", "-of", "csv=p=0", avi.string()});
  ASSERT_EQ(flags.exitCode, 0) << flags.output;
  std::istringstream lines(flags.output);
  int keys = 0;
  for (std::string line; std::getline(lines, line);) keys += line.starts_with("K") ? 1 : 0;
  EXPECT_EQ(keys, rec.KeyFrameCount());
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, ConvertRecording,
    ::testing::Values(RecordingCase{"cif_ntsc.264", 0, 0, 2, 352, 240, 1964113, 33366},
                      RecordingCase{"d1_pal.264", 8, 0, 0, 720, 576, 1638400, 40000},
                      RecordingCase{"cif_pal.264", 1, 1, 2, 352, 288, 829569, 79000},
                      RecordingCase{"d1_ntsc.264", 0, 4, 0, 720, 480, 65667, 998000},
                      // key frames of about 100 KB: larger than a 16-bit size could hold
                      RecordingCase{"d1_big_keyframes.264", 0, 3, 0, 720, 480, 196608, 333333}));

// This compares hashes of the decoded pictures, so it also catches payloads that match as bytes
// but are framed differently.
TEST_F(ConvertTest, DecodedVideoEqualsTheDecodedSource) {
  if (!avi_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const auto rec = Make("d1.264", {.stream = "d1_ntsc.264", .frames = 100, .resolution = 0});
  const fs::path raw = Path("d1.h264");
  WriteBytes(raw, rec.RawStream());
  const fs::path avi = Path("d1.avi");
  ASSERT_EQ(convert::AviConversion(rec.file, avi).Run().outcome, convert::Outcome::kDone);

  const auto expected = DecodedFrameHashes(raw, "h264");
  EXPECT_EQ(expected.size(), 100u);
  EXPECT_EQ(DecodedFrameHashes(avi), expected);
}

// A 128 KiB RIFF limit forces 240 D1 frames to spread over at least three RIFFs.
TEST_F(ConvertTest, ContinuesInAvixAndReadsBackWhole) {
  const auto rec = Make("long.264", {.stream = "d1_ntsc.264", .frames = 240, .resolution = 0, .audioEvery = 2});
  const fs::path avi = Path("long.avi");
  const convert::Result result = convert::AviConversion(rec.file, avi, {.riffSizeLimit = 128 * 1024}).Run();
  ASSERT_EQ(result.outcome, convert::Outcome::kDone) << result.error;

  const ReadBack r = ReadAvi(avi);
  ASSERT_GE(r.layout.riffs.size(), 3u);
  ASSERT_EQ(r.video.data.size(), std::size_t(rec.FrameCount()));
  for (int i = 0; i < rec.FrameCount(); ++i) EXPECT_EQ(r.video.data[std::size_t(i)], rec.video[std::size_t(i)]);
  EXPECT_EQ(r.AllAudio(), rec.audio);
  // dwTotalFrames counts the first RIFF's video frames; dmlh the whole file's.
  std::uint32_t firstRiffFrames = 0;
  // Only the first RIFF's 00dc chunks count toward avih dwTotalFrames, while dmlh holds the total
  // for the whole file.
  for (const auto& c : r.layout.movi[0]) firstRiffFrames += c.fourcc == avi_le::FourCC("00dc") ? 1 : 0;
  EXPECT_LT(firstRiffFrames, std::uint32_t(rec.FrameCount()));
  EXPECT_EQ(r.Avih(4), firstRiffFrames);
  EXPECT_EQ(r.Dmlh(0), std::uint32_t(rec.FrameCount()));

  // The AVIX part is decoded too, to show that FFmpeg follows the frames across every RIFF.
  if (!avi_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const fs::path raw = Path("long.h264");
  WriteBytes(raw, rec.RawStream());
  EXPECT_EQ(DecodedFrameHashes(avi), DecodedFrameHashes(raw, "h264"));
}

}  // namespace
