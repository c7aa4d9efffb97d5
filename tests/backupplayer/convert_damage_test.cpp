// Conversions that meet a damaged recording, a file that can't be read or
// written, a full disk, or a cancel: what reaches the AVI, what the operator
// is told, and that no partial file is left behind by a failure.
#include "convert/conversion_paths.h"
#include "convert/payload_window.h"
#include "convert_test_support.h"
#include "file_size_limit.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <sys/stat.h>

using namespace convert_test;

namespace {

Bytes ReadAll(const fs::path& p) { return avi_test::ReadFile(p.string()); }

// Offset of the group header before frame `first` (a multiple of 30).
std::uint64_t GroupHeaderAt(const rec_fixture::Recording& rec, int first) {
  return first == 0 ? 32 : rec.frameEnd[std::size_t(first - 1)];
}

void ExpectFirstFrames(const rec_fixture::Recording& rec, const fs::path& avi, int frames) {
  const ReadBack r = ReadAvi(avi);
  ASSERT_EQ(r.video.data.size(), std::size_t(frames));
  for (int i = 0; i < frames; ++i) EXPECT_EQ(r.video.data[std::size_t(i)], rec.video[std::size_t(i)]) << i;
}

// The result says where the frames of a source of sourceSize bytes ended
// after `frames` of them, unless that is the end of the source.
void ExpectStopAfter(const rec_fixture::Recording& rec, const convert::Result& result, int frames,
                     std::uint64_t sourceSize) {
  const std::uint64_t end = frames == 0 ? 32 : rec.frameEnd[std::size_t(frames - 1)];
  EXPECT_EQ(result.damagedAt, end < sourceSize ? end : 0);
  EXPECT_EQ(result.bytesLeft, sourceSize - end);
}

TEST_F(ConvertTest, CutRecordingConvertsUpToItsLastWholeFrame) {
  const auto rec = Make("whole.264", {.frames = 45});
  const Bytes whole = ReadAll(rec.file);
  struct CutCase {
    const char* where;
    std::uint64_t size;
    int frames;
  };
  const CutCase cuts[] = {
      {"group header", rec.frameEnd[29] + 10, 30},
      {"frame header after a group header", rec.frameEnd[29] + 32 + 4, 30},
      {"frame header", rec.frameEnd[4] + 3, 5},
      {"payload", rec.frameEnd[40] - 1, 40},
      {"nothing", whole.size(), 45},
  };
  for (const CutCase& cut : cuts) {
    SCOPED_TRACE(cut.where);
    const fs::path source = Path("cut.264");
    WriteBytes(source, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut.size)));
    const fs::path avi = Path("cut.avi");
    const convert::Result result = convert::AviConversion(source, avi).Run();
    ASSERT_EQ(result.outcome, convert::Outcome::kDone) << result.error;
    EXPECT_EQ(result.frames, cut.frames);
    ExpectStopAfter(rec, result, cut.frames, cut.size);
    ExpectFirstFrames(rec, avi, cut.frames);
  }
}

TEST_F(ConvertTest, ValuesThatWouldIndexOutsideATableEndOrAreIgnored) {
  const auto rec = Make("good.264", {.frames = 45});
  const Bytes good = ReadAll(rec.file);
  struct Damage {
    const char* what;
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
    int frames;
    std::uint32_t width, height;
  };
  const std::uint64_t group1 = GroupHeaderAt(rec, 30);
  const Damage damages[] = {
      {"rate code 5 in the second group", group1 + 3, {5}, 30, 352, 240},
      {"negative rate code in the second group", group1 + 3, {0xFF}, 30, 352, 240},
      {"frame header without room for itself", rec.frameEnd[9], {0, 0, 0, 0}, 10, 352, 240},
      // The picture size stays at its default while no group names a known one.
      {"resolution 9 in every group", 0, {}, 45, 720, 240},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bad = good;
    if (d.bytes.empty()) {
      bad[GroupHeaderAt(rec, 0) + 2] = 9;
      bad[group1 + 2] = 9;
    } else {
      std::copy(d.bytes.begin(), d.bytes.end(), bad.begin() + std::ptrdiff_t(d.offset));
    }
    const fs::path source = Path("bad.264");
    WriteBytes(source, bad);
    const fs::path avi = Path("bad.avi");
    const convert::Result result = convert::AviConversion(source, avi).Run();
    ASSERT_EQ(result.outcome, convert::Outcome::kDone) << result.error;
    EXPECT_EQ(result.frames, d.frames);
    ExpectStopAfter(rec, result, d.frames, bad.size());
    ExpectFirstFrames(rec, avi, d.frames);
    const ReadBack r = ReadAvi(avi);
    EXPECT_EQ(r.Avih(8), d.width);
    EXPECT_EQ(r.Avih(9), d.height);
  }
}

// A source without a single frame is no recording: the conversion fails
// instead of leaving an AVI of headers only.
TEST_F(ConvertTest, SourceWithoutAFrameFailsAndLeavesNoTarget) {
  const Bytes good = ReadAll(Make("good.264", {.frames = 3}).file);
  Bytes garbage(4096);
  std::mt19937 noise(1);
  for (auto& byte : garbage) byte = std::uint8_t(noise());
  Bytes rate5 = good;
  rate5[32 + 3] = 5;  // the first group's rate code
  Bytes tooSmall = good;
  std::fill_n(tooSmall.begin() + 64, 4, 0);  // the first frame header cannot hold a descriptor
  Bytes tooLarge = good;
  avi_le::PutU32(&tooLarge[64], 0x00FFFFF0);  // the first frame runs past the end of the file
  const struct {
    const char* what;
    Bytes bytes;
  } sources[] = {
      {"empty file", {}},
      {"file header only", Bytes(good.begin(), good.begin() + 32)},
      {"random bytes", garbage},
      {"first group with rate code 5", rate5},
      {"first frame too small", tooSmall},
      {"first frame too large", tooLarge},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.what);
    const fs::path file = Path("nothing.264");
    WriteBytes(file, source.bytes);
    const fs::path avi = Path("nothing.avi");
    const convert::Result result = convert::AviConversion(file, avi).Run();
    EXPECT_EQ(result.outcome, convert::Outcome::kFailed);
    EXPECT_EQ(result.frames, 0);
    EXPECT_NE(result.error.find(file.string()), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("no frame was found"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(avi));
  }
}

TEST_F(ConvertTest, UnreadableSourceOrUnwritableTargetFailsNamingTheFile) {
  const auto rec = Make("ok.264", {.frames = 10});
  fs::create_directory(Path("folder.avi"));
  // Opening a FIFO blocks until its other end opens: these must fail at once.
  ASSERT_EQ(::mkfifo(Path("fifo.264").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Path("fifo.avi").c_str(), 0600), 0);
  struct Case {
    const char* what;
    fs::path source, target;
    fs::path named;
    const char* reason;
  };
  const Case cases[] = {
      {"missing source", Path("missing.264"), Path("missing.avi"), Path("missing.264"), std::strerror(ENOENT)},
      {"source is a folder", Path(""), Path("x.avi"), Path(""), std::strerror(EISDIR)},
      {"target folder missing", rec.file, Path("no/such/ok.avi"), Path("no/such/ok.avi"), std::strerror(ENOENT)},
      {"target is a folder", rec.file, Path("folder.avi"), Path("folder.avi"), std::strerror(EISDIR)},
      {"source is a FIFO", Path("fifo.264"), Path("fifo-out.avi"), Path("fifo.264"), "not a regular file"},
      {"target is a FIFO", rec.file, Path("fifo.avi"), Path("fifo.avi"), "not a regular file"},
      {"target is the source", rec.file, rec.file, rec.file, "itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const convert::Result result = convert::AviConversion(c.source, c.target).Run();
    EXPECT_EQ(result.outcome, convert::Outcome::kFailed);
    EXPECT_NE(result.error.find(c.named.string()), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
  }
  EXPECT_FALSE(fs::exists(Path("missing.avi")));
  EXPECT_FALSE(fs::exists(Path("x.avi")));
  EXPECT_TRUE(fs::is_directory(Path("folder.avi")));
  EXPECT_FALSE(fs::exists(Path("fifo-out.avi")));
  EXPECT_TRUE(fs::is_fifo(Path("fifo.avi")));
  EXPECT_EQ(fs::file_size(rec.file), rec.frameEnd.back());
}

// What "Cannot read ... at frame N" is followed by.
TEST_F(ConvertTest, PayloadReadFailureSaysWhy) {
  const auto rec = Make("short.264", {.frames = 2});
  convert::PayloadWindow file;
  ASSERT_TRUE(file.Open(rec.file, nullptr));
  EXPECT_NE(file.Get(0, 16), nullptr);
  EXPECT_EQ(file.Get(0, rec.frameEnd.back() + 1), nullptr);  // shrank since it was indexed
  EXPECT_EQ(file.LastProblem(), "the file ends early");
  convert::PayloadWindow folder;
  ASSERT_TRUE(folder.Open(Path(""), nullptr));
  EXPECT_EQ(folder.Get(0, 16), nullptr);
  EXPECT_EQ(folder.LastProblem(), std::strerror(EISDIR));
}

TEST_F(ConvertTest, FullDiskFailsAndRemovesThePartialTarget) {
  const auto rec = Make("big.264", {.stream = "d1_ntsc.264", .frames = 300, .resolution = 0});
  const fs::path avi = Path("big.avi");
  convert::Result result;
  {
    FileSizeLimit limit(256 * 1024);
    ASSERT_TRUE(limit.Applied());
    result = convert::AviConversion(rec.file, avi).Run();
  }
  EXPECT_EQ(result.outcome, convert::Outcome::kFailed);
  EXPECT_NE(result.error.find(avi.string()), std::string::npos) << result.error;
  EXPECT_NE(result.error.find(std::strerror(EFBIG)), std::string::npos) << result.error;
  EXPECT_FALSE(fs::exists(avi));
  EXPECT_FALSE(fs::exists(convert::WorkFile(avi)));
}

// Until the AVI is complete it is written under a name that says so; only
// then does it take the target's name.
TEST_F(ConvertTest, CancelInTheMiddleLeavesACompleteAviOfTheFramesWritten) {
  const auto rec = Make("long.264", {.frames = 3000});
  const fs::path avi = Path("long.avi");
  convert::AviConversion conversion(rec.file, avi);
  std::optional<bool> unfinishedName;
  const convert::Result result = conversion.Run([&](int position, int) {
    if (position < 90 || unfinishedName) return;
    unfinishedName = fs::exists(convert::WorkFile(avi)) && !fs::exists(avi);
    conversion.Cancel();
  });
  ASSERT_EQ(result.outcome, convert::Outcome::kCancelled) << result.error;
  EXPECT_EQ(unfinishedName, true);
  EXPECT_FALSE(fs::exists(convert::WorkFile(avi)));
  EXPECT_GE(result.frames, 91);
  EXPECT_LT(result.frames, 3000);
  ExpectFirstFrames(rec, avi, result.frames);

  if (!avi_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  EXPECT_EQ(DecodedFrameHashes(avi).size(), std::size_t(result.frames));
}

}  // namespace
