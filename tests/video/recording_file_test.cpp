// The .264 recording: exact bytes written, safe and collision-free file
// names, checked writes, and the reader (round trip, damaged values, files
// cut at every byte). The hourly files: hourly_recorder_test.
#include "record/QV_c01_HeadInfo.h"
#include "record/QV_c02_IndexInfo.h"
#include "record/safe_file_name.h"
#include "file_size_limit.h"
#include "record_file_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The payload is copied as PayloadSize bytes from data, so written and read frames compare by
// value.
Bytes Payload(const QV_SGOP_HEADER& r) { return Bytes(r.data.get(), r.data.get() + r.PayloadSize()); }

Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The whole file is read as bytes, whatever its contents.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

QV_c01_HeadInfo NewWriter(const fs::path& p) {
  // O_TRUNC starts each file empty. A failed open is recorded but still handed to the writer,
  // which takes the descriptor through UniqueFd.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  return QV_c01_HeadInfo(UniqueFd(fd), p);
}

void Append(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

void AppendLe32(Bytes& out, std::uint32_t v) {
  // The value is written little-endian, low byte first. For example, 24034 (0x5DE2) is stored as
  // E2 5D 00 00.
  Append(out, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}

void AppendGroup(Bytes& out, std::uint8_t pal, std::uint8_t resolution, std::uint8_t rate) {
  // A group header is 32 bytes: a zero byte, then PAL, resolution and rate, then 28 zero bytes.
  Append(out, {0, pal, resolution, rate});
  out.resize(out.size() + 28, 0);
}

void AppendFrame(Bytes& out, const QV_SGOP_HEADER& r) {
  // The first header word is video size × 4 + 32 + audio size / 1024, so video 8 with audio 1024
  // gives 65. The second word is zero.
  AppendLe32(out, r.videoSize * 4 + 32 + r.audioSize / 1024);
  AppendLe32(out, 0);
  const Bytes p = Payload(r);
  out.insert(out.end(), p.begin(), p.end());
}

}  // namespace

// 31 frames: file header, group header, 30 frames, group header, 1 frame;
// each group header takes PAL, resolution and rate from the frame opening it.
TEST(RecordingFileLayout, ThirtyOneFramesByteForByte) {
  struct Case {
    const char* name;
    std::int32_t pal;
    std::uint8_t palByte;
  };
  // Each PAL value is expected back as the same byte in the group header, for 0, 8 and 1 alike.
  for (const Case c : {Case{"NTSC", 0, 0}, Case{"live PAL", 8, 8}, Case{"playback PAL", 1, 1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / "x.264";
    // The expected bytes start with a 32-byte zero file header.
    Bytes expected(32, 0);
    {
      QV_c01_HeadInfo writer = NewWriter(file);
      for (int i = 0; i < 31; ++i) {
        const bool secondGroup = i == 30;
        // Frame 0 has type 0 and the rest type 1. Video sizes cycle 8, 12, 16, and every fifth
        // frame carries 1 KiB of audio. Frame 30 opens a group with rate 2 and resolution 2.
        auto r = MakeRecord({std::uint16_t(i == 0 ? 0 : 1), std::uint32_t(8 + 4 * (i % 3)),
                             i % 5 == 0 ? 1024u : 0u, secondGroup ? 2 : 1, c.pal,
                             secondGroup ? 2 : 0, std::uint8_t(i)});
        // Frames 0 and 30 are each preceded by a group header built from that frame's values.
        if (i % 30 == 0) AppendGroup(expected, c.palByte, std::uint8_t(r->resolution), std::uint8_t(r->rateCode));
        AppendFrame(expected, *r);
        ASSERT_TRUE(writer.AddData(*r).ok());
      }
      EXPECT_EQ(writer.FrameCount(), 31);
      // The writer is closed inside the block so the file is complete before it is read below.
      ASSERT_TRUE(writer.Close().ok());
    }
    EXPECT_EQ(ReadFile(file), expected);
  }
}

TEST(RecordingFileLayout, FrameHeaderWordOfSixThousandVideoAndTwoKiBAudio) {
  TempDir dir;
  const fs::path file = dir.path() / "x.264";
  {
    QV_c01_HeadInfo writer = NewWriter(file);
    ASSERT_TRUE(writer.AddData(*MakeRecord({0, 6000, 2048})).ok());
  }
  const Bytes bytes = ReadFile(file);
  // The expected size is a 32-byte file header, a 32-byte group header, an 8-byte frame header and
  // the payload.
  ASSERT_EQ(bytes.size(), 32u + 32 + 8 + 6000 + 2048);
  const Bytes header(bytes.begin() + 64, bytes.begin() + 72);
  // 6000 × 4 + 32 + 2048 / 1024 = 24034.
  EXPECT_EQ(rec264::GetLe32(header.data()), 24034u);
  EXPECT_EQ(rec264::GetLe32(header.data() + 4), 0u);
}

// Sizes the frame header can't carry would make every later frame unreadable.
TEST(RecordingFileWriter, RefusesFramesTheHeaderCannotDescribe) {
  struct Case {
    std::uint32_t video, audio;
  };
  // Each shape is expected to be refused, among them audio of 1000 bytes, which is not a whole
  // KiB, and video just above kMaxVideoBytes.
  for (const Case c : {Case{6001, 0}, Case{4, 0}, Case{0, 1024}, Case{8, 1000}, Case{8, 16 * 1024}, Case{rec264::kMaxVideoBytes + 4, 0}}) {
    SCOPED_TRACE(testing::Message() << c.video << "+" << c.audio);
    TempDir dir;
    const fs::path file = dir.path() / "x.264";
    QV_c01_HeadInfo writer = NewWriter(file);
    // A good frame is written first, so the refusal happens after real data.
    ASSERT_TRUE(writer.AddData(*MakeRecord({})).ok());
    const auto before = fs::file_size(file);
    EXPECT_EQ(writer.AddData(*MakeRecord({0, c.video, c.audio})).code,
              RecordStatus::Code::kFrameNotStorable);
    // An unchanged size shows that no part of the refused frame reached the file.
    EXPECT_EQ(fs::file_size(file), before);
    EXPECT_EQ(writer.FrameCount(), 1);
  }
  // The largest storable frame still round-trips through word 0.
  const auto sizes = rec264::ParseFrameHeader(rec264::FrameHeaderWord0(rec264::kMaxVideoBytes, rec264::kMaxAudioBytes));
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->video, rec264::kMaxVideoBytes);
  EXPECT_EQ(sizes->audio, rec264::kMaxAudioBytes);
}

TEST(RecordingFileWriter, FullDiskIsReported) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  // Writes to /dev/full fail with ENOSPC, and the test is skipped where that device is absent.
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  QV_c01_HeadInfo writer(UniqueFd(fd), "/dev/full");
  const RecordStatus status = writer.AddData(*MakeRecord({}));
  EXPECT_EQ(status.code, RecordStatus::Code::kWriteFailed);
  EXPECT_EQ(status.error, ENOSPC);
  EXPECT_TRUE(status.StopsRecording());
  EXPECT_NE(status.Text().find("/dev/full"), std::string::npos);
  // The failed frame is not counted.
  EXPECT_EQ(writer.FrameCount(), 0);
}

TEST(SafeFileName, OutsideTextBecomesOneComponent) {
  struct Case {
    std::string title, expected;
  };
  const Case cases[] = {
      {"DVR1 [CH 1]_Live", "DVR1 [CH 1]_Live"},
      {"../../etc/passwd", "______etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {".hidden", "_hidden"},
      {"..", "__"},
      {"a.b..c", "a.b..c"},
      {std::string("tab\there\x7f\n\0", 11), "tab_here___"},  // NUL included
      {"", "_"},
      {"Caméra 3", "Caméra 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeFileNameComponent(c.title), c.expected) << c.title;
}

TEST(SafeFileName, LongTitlesKeepSuffixExtensionAndWholeCharacters) {
  std::string title;
  for (int i = 0; i < 300; ++i) title += "é";  // two bytes each
  // The leading 'x' makes the title 601 bytes, so a cut at the byte limit can land inside a
  // two-byte 'é'.
  title.insert(0, "x");                         // so the cut falls inside a character
  for (const std::string suffix : {"", "-1", "-123"}) {
    const std::string name = SafeFileName(title, suffix, ".264");
    EXPECT_LE(name.size(), kMaxFileNameBytes);
    // A cut inside a character drops that character's lead byte too, so the name may end one byte
    // short of the limit.
    EXPECT_GE(name.size(), kMaxFileNameBytes - 1);
    EXPECT_TRUE(name.ends_with(suffix + ".264")) << name;
    const std::string stem = name.substr(0, name.size() - suffix.size() - 4);
    // After the 'x', an even byte count means only whole two-byte characters remain.
    EXPECT_EQ((stem.size() - 1) % 2, 0u) << "split character";
  }
}

namespace {

// Frames of every shape: key and other frames, with and without audio,
// across three groups, rates, PAL values and resolutions changing per group.
std::vector<GopPtr> VariedFrames(int count) {
  std::vector<GopPtr> frames;
  for (int i = 0; i < count; ++i) {
    const int group = i / 30;
    // Every tenth frame has type 0 and the rest type 2. Every fourth frame carries (i mod 16) KiB
    // of audio, so frame 0 has none and frame 4 has 4 KiB. Group i/30 sets rate group mod 5, PAL
    // 0, 8 or 1, and resolution group mod 3.
    frames.push_back(MakeRecord({std::uint16_t(i % 10 == 0 ? 0 : 2), std::uint32_t(8 + 4 * (i % 7)),
                                 std::uint32_t(1024 * (i % 4 == 0 ? i % 16 : 0)), group % 5,
                                 group == 1 ? 8 : group == 2 ? 1 : 0, group % 3, std::uint8_t(i * 7)}));
  }
  return frames;
}

fs::path WriteFrames(const fs::path& file, const std::vector<GopPtr>& frames) {
  QV_c01_HeadInfo writer = NewWriter(file);
  for (const auto& f : frames) EXPECT_TRUE(writer.AddData(*f).ok());
  EXPECT_TRUE(writer.Close().ok());
  return file;
}

}  // namespace

TEST(RecordingFileReader, RoundTripWithTheWriter) {
  TempDir dir;
  const auto frames = VariedFrames(65);
  const fs::path file = WriteFrames(dir.path() / "x.264", frames);

  QV_c02_IndexInfo reader;
  ASSERT_TRUE(reader.Open(file));
  // 65 frames read 30 at a time give 30, 30, 5 and then 0.
  EXPECT_EQ(reader.ReadGopHead(30), 30);  // indexed in steps, as a window does
  EXPECT_EQ(reader.GetPal(), 0);
  EXPECT_EQ(reader.ReadGopHead(30), 30);
  // Group 1 was written with PAL 8, and the reader is expected to report it as 1.
  EXPECT_EQ(reader.GetPal(), 1);
  EXPECT_EQ(reader.ReadGopHead(30), 5);
  EXPECT_EQ(reader.ReadGopHead(30), 0);
  ASSERT_EQ(reader.GetElements(), 65);

  for (int i = 0; i < 65; ++i) {
    SCOPED_TRACE(i);
    const QV_SGOP_HEADER& in = *frames[std::size_t(i)];
    const GopPtr out = reader.GetPtr(i);
    ASSERT_TRUE(out);
    // The type is expected to come back 0, so the written types 0 and 2 are not told apart.
    EXPECT_EQ(out->frameType, 0);  // the file doesn't mark key frames
    EXPECT_EQ(out->videoSize, in.videoSize);
    EXPECT_EQ(out->audioSize, in.audioSize);
    EXPECT_EQ(out->rateCode, in.rateCode);
    EXPECT_EQ(out->pal, in.pal);
    EXPECT_EQ(out->resolution, in.resolution);
    EXPECT_EQ(Payload(*out), Payload(in));
    // The reader is expected to leave a zero byte just past the payload.
    EXPECT_EQ(out->data[out->PayloadSize()], 0);
    // The frame count per record is the rate code plus one.
    EXPECT_EQ(reader.GetFrameCount(i), in.rateCode + 1);
    EXPECT_EQ(reader.GetBuffSize(i), in.PayloadSize());
    EXPECT_EQ(reader.GetAudio(i), Bytes(in.Audio(), in.Audio() + in.audioSize));
  }
  EXPECT_EQ(reader.GetPictureSize(0), (rec264::PictureSize{720, 480}));
  EXPECT_EQ(reader.GetPictureSize(30), (rec264::PictureSize{720, 288}));
  EXPECT_EQ(reader.GetPictureSize(60), (rec264::PictureSize{352, 288}));
  // Indices outside 0–64 give null records and zero sizes.
  EXPECT_EQ(reader.GetPtr(65), nullptr);
  EXPECT_EQ(reader.GetPtr(-1), nullptr);
  EXPECT_EQ(reader.GetBuffSizes(65), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

// Cut anywhere, a file yields exactly the frames that lie wholly before the cut.
TEST(RecordingFileReader, TruncatedAtEveryByte) {
  TempDir dir;
  std::vector<GopPtr> frames;
  for (int i = 0; i < 32; ++i)
    frames.push_back(MakeRecord({0, std::uint32_t(8 + 4 * (i % 2)), i == 30 ? 1024u : 0u, 0, 0, 0, std::uint8_t(i)}));
  const fs::path file = WriteFrames(dir.path() / "x.264", frames);
  const auto full = fs::file_size(file);

  std::vector<std::uintmax_t> ends;  // where each frame's data ends
  std::uintmax_t pos = 32;
  for (int i = 0; i < 32; ++i) {
    // A frame's end adds a 32-byte group header before frames 0 and 30, then an 8-byte frame
    // header and the payload.
    pos += (i % 30 == 0 ? 32 : 0) + 8 + frames[std::size_t(i)]->PayloadSize();
    ends.push_back(pos);
  }
  ASSERT_EQ(ends.back(), full);

  // Starting at full + 1, the post-decrement makes the first cut the full size and the last cut 0
  // bytes.
  for (std::uintmax_t cut = full + 1; cut-- > 0;) {
    fs::resize_file(file, cut);
    int whole = 0;
    while (whole < 32 && ends[std::size_t(whole)] <= cut) ++whole;
    auto reader = OpenIndexed(file);
    ASSERT_EQ(reader->GetElements(), whole) << "cut at " << cut;
    if (whole > 0) {
      // The last whole frame must also read back with its own payload.
      const GopPtr last = reader->GetPtr(whole - 1);
      ASSERT_TRUE(last);
      ASSERT_EQ(Payload(*last), Payload(*frames[std::size_t(whole - 1)]));
    }
  }
}

// Values that would index a table are checked; a bad one ends the file
// there and the frames before it still play.
TEST(RecordingFileReader, DamagedHeadersEndTheFileCleanly) {
  std::vector<GopPtr> frames;
  // There are 40 frames, each with 8 bytes of video at rate 1.
  for (int i = 0; i < 40; ++i) frames.push_back(MakeRecord({0, 8, 0, 1, 0, 0, std::uint8_t(i)}));
  // The second group's header starts at 32 + 32 + 30 × 16 = 544, since each frame is an 8-byte
  // header plus 8 bytes of payload.
  std::uintmax_t secondGroup = 32 + 32 + 30 * 16;
  struct Case {
    const char* name;
    std::uintmax_t offset;
    std::uint8_t value;
    int frames;
  };
  // Offsets +1, +2 and +3 hit the group header's PAL, resolution and rate bytes. secondGroup + 48
  // is the low byte of frame 31's first word, written as 8 × 4 + 32 = 64.
  const Case cases[] = {
      {"rate 5 cannot be paced", secondGroup + 3, 5, 30},
      {"negative rate", secondGroup + 3, 0xFF, 30},
      {"rate of the first group", 32 + 3, 9, 0},
      {"frame header smaller than itself", secondGroup + 32 + 16, 0x10, 31},
      {"frame without room for its descriptor", secondGroup + 32 + 16, 0x30, 31},
      {"unknown resolution still plays", secondGroup + 2, 7, 40},
      {"any PAL byte still plays", secondGroup + 1, 0x80, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = WriteFrames(dir.path() / "x.264", frames);
    {
      // Opening for input and output overwrites one byte in place without truncating the file.
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(std::streamoff(c.offset));
      f.put(char(c.value));
    }
    auto reader = OpenIndexed(file);
    EXPECT_EQ(reader->GetElements(), c.frames);
    if (c.frames == 40) {
      // Only the damaged PAL byte is expected to read back as 1.
      EXPECT_EQ(reader->GetPal(), c.offset == secondGroup + 1 ? 1 : 0);
      // Only the damaged resolution byte leaves frame 35's picture size unknown.
      EXPECT_EQ(reader->GetPictureSize(35).has_value(), c.offset != secondGroup + 2);
    }
  }
}

TEST(RecordingFileReader, MissingFileReportsTheError) {
  QV_c02_IndexInfo reader;
  int error = 0;
  // A failed open reports errno through the out-parameter.
  EXPECT_FALSE(reader.Open("/nonexistent/x.264", &error));
  EXPECT_EQ(error, ENOENT);
  // After a failed open, indexing finds nothing and every record is null.
  EXPECT_EQ(reader.ReadGopHead(), 0);
  EXPECT_EQ(reader.GetPtr(0), nullptr);
}
