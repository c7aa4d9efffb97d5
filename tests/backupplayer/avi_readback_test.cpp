// Files written by SAviWriter, read back by FFmpeg's own tools: H.264 video
// with IMA ADPCM audio, in one RIFF and across "AVIX" continuations.
#include "access_units.h"
#include "avi_test_support.h"
#include "child_process.h"

#include <QTemporaryDir>
#include <sstream>

using namespace avi_test;
using dvrsim::AccessUnit;

namespace {

// SetUp requires exactly this many access units, and ExpectedProbe expects this many video frames
// and packets.
constexpr int kFrames = 30;
// Each video chunk is followed by ten 16-byte audio chunks, so the 30 frames give 300 audio
// packets.
constexpr int kBlocksPerFrame = 10;

class AviReadbackTest : public ::testing::Test {
 protected:
  // Builds the H.264 sample once for every test. With "-g 10" a key frame comes every ten frames,
  // and "-bf 0" keeps out B-frames. Without ffmpeg it returns early, and SetUp skips each test.
  static void SetUpTestSuite() {
    if (!HaveFfmpeg()) return;
    dir_ = new QTemporaryDir();
    const std::string h264 = dir_->filePath("source.h264").toStdString();
    const CommandResult made =
        RunCommand({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=352x240:rate=30",
                    "-frames:v", std::to_string(kFrames), "-c:v", "libx264", "-g", "10", "-bf", "0", "-f", "h264", h264});
    // On a failed encode units_ stays empty, so each test fails in SetUp instead of writing an
    // empty file.
    if (made.exitCode == 0) units_ = dvrsim::SplitAccessUnits(ReadFile(h264));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    ASSERT_EQ(units_.size(), std::size_t(kFrames)) << "could not make the H.264 sample";
  }

  // Writes every access unit as a video chunk followed by its audio blocks.
  std::string WriteSample(const char* name, std::uint32_t riffSizeLimit) {
    const std::string path = dir_->filePath(name).toStdString();
    // riffSizeLimit is passed through unchanged; the small limit of the second test forces "AVIX"
    // continuations.
    SAviWriter writer(0x100000, riffSizeLimit);
    const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
    EXPECT_TRUE(writer.Open(path)) << writer.GetError();
    int block = 0;
    for (const AccessUnit& unit : units_) {
      EXPECT_TRUE(writer.WriteChunk(s.video, unit.bytes.data(),
                                    static_cast<std::uint32_t>(unit.bytes.size()),
                                    unit.key ? SAviWriter::kFlagKeyFrame : 0));
      // block keeps counting across frames, so each audio block is made from a different seed.
      for (int b = 0; b < kBlocksPerFrame; ++b)
        EXPECT_TRUE(writer.WriteChunk(s.audio, ImaBlock(block++).data(), 16, 16));
    }
    EXPECT_TRUE(writer.Close()) << writer.GetError();
    return path;
  }

  // ffprobe's view of both streams, decoded in full.
  static std::string Probe(const std::string& path) {
    // "-count_frames" makes ffprobe decode each stream in full, so nb_read_frames counts decoded
    // frames and nb_read_packets counts demuxed packets.
    const CommandResult r = RunCommand(
        {"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-count_packets", "-show_entries",
         "stream=codec_name,width,height,sample_rate,channels,nb_read_frames,nb_read_packets", "-of", "compact=p=0",
         path});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
  }

  static std::string ExpectedProbe() {
    const std::string blocks = std::to_string(kFrames * kBlocksPerFrame);
    const std::string frames = std::to_string(kFrames);
    // For 30 frames with 10 blocks each, the lines read nb_read_frames=30 for the video and
    // nb_read_frames=300 for the audio.
    return "codec_name=h264|width=352|height=240|nb_read_frames=" + frames +
           "|nb_read_packets=" + frames + "\n" +
           "codec_name=adpcm_ima_wav|sample_rate=7899|channels=1|nb_read_frames=" + blocks +
           "|nb_read_packets=" + blocks + "\n";
  }

  // "K" or "_" per video packet, as the index flags them.
  static std::string KeyFlags(const std::string& path) {
    const CommandResult r = RunCommand({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "packet=flags", "-of", "csv=p=0", path});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string flags;
    std::istringstream lines(r.output);
    // Only the first character of each line is kept, giving one 'K' or '_' per video packet in
    // file order.
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) flags += line[0];
    return flags;
  }

  static std::string ExpectedKeyFlags() {
    std::string flags;
    for (const AccessUnit& unit : units_) flags += unit.key ? 'K' : '_';
    return flags;
  }

  static QTemporaryDir* dir_;
  static dvrsim::AccessUnitList units_;
};

QTemporaryDir* AviReadbackTest::dir_ = nullptr;
dvrsim::AccessUnitList AviReadbackTest::units_;

TEST_F(AviReadbackTest, ProbesAsH264AndImaAdpcmWithEveryFrameAndKeyFlag) {
  const std::string path = WriteSample("one_riff.avi", SAviWriter::kRiffSizeLimit);
  EXPECT_EQ(Probe(path), ExpectedProbe());
  EXPECT_EQ(KeyFlags(path), ExpectedKeyFlags());
  // "-g 10" puts key frames at frames 0 and 10, which is the pattern checked here.
  EXPECT_EQ(ExpectedKeyFlags().substr(0, 11), "K_________K");  // the sample has some non-key frames
}

TEST_F(AviReadbackTest, FileContinuedInAvixReadsBackWhole) {
  // A 20000-byte limit is too small to hold 30 frames plus their audio in one RIFF, so the writer
  // must open further RIFFs.
  const std::string path = WriteSample("avix.avi", 20000);
  // CheckOpenDmlFile checks that the RIFFs cover the file and that the indexes match the chunks,
  // before the FFmpeg tools read it.
  const Layout layout = CheckOpenDmlFile(FileSource(path), ReadFile(path).size());
  ASSERT_GE(layout.riffs.size(), 3u) << "the sample should span several RIFFs";
  EXPECT_EQ(Probe(path), ExpectedProbe());
  EXPECT_EQ(KeyFlags(path), ExpectedKeyFlags());
  // A full decode of both streams reports nothing.
  const CommandResult decode =
      RunCommand({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0", "-f", "null", "-"});
  // "-f null" decodes every mapped stream and discards the result, so with "-v error" an empty
  // output means no decode errors.
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_EQ(decode.output, "");
}

}  // namespace
