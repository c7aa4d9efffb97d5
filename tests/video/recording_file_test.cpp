// The .264 recording: exact bytes written, hourly files with key-frame
// rotation, safe and collision-free file names, checked writes, and the
// reader (round trip, damaged values, files cut at every byte).
#include "record/QV_c01_HeadInfo.h"
#include "record/QV_c02_IndexInfo.h"
#include "record/hourly_recorder.h"
#include "record/safe_file_name.h"
#include "file_size_limit.h"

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

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "karv-rec-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct FrameShape {
  std::uint16_t frameType = 0;
  std::uint32_t video = 8;
  std::uint32_t audio = 0;
  std::int32_t rate = 0;
  std::int32_t pal = 0;
  std::int32_t resolution = 0;
  std::uint8_t fill = 0;  // first payload byte; the rest counts up from it
};

GopPtr MakeRecord(const FrameShape& s) {
  auto r = std::make_unique<QV_SGOP_HEADER>();
  r->frameType = s.frameType;
  r->videoSize = s.video;
  r->audioSize = s.audio;
  r->rateCode = s.rate;
  r->pal = s.pal;
  r->resolution = s.resolution;
  r->AllocateData();
  for (std::uint32_t i = 0; i < r->PayloadSize(); ++i) r->data[i] = std::uint8_t(s.fill + i);
  return r;
}

Bytes Payload(const QV_SGOP_HEADER& r) { return Bytes(r.data.get(), r.data.get() + r.PayloadSize()); }

Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

QV_c01_HeadInfo NewWriter(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  return QV_c01_HeadInfo(UniqueFd(fd), p);
}

void Append(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

void AppendLe32(Bytes& out, std::uint32_t v) {
  Append(out, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}

void AppendGroup(Bytes& out, std::uint8_t pal, std::uint8_t resolution, std::uint8_t rate) {
  Append(out, {0, pal, resolution, rate});
  out.resize(out.size() + 28, 0);
}

void AppendFrame(Bytes& out, const QV_SGOP_HEADER& r) {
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
  for (const Case c : {Case{"NTSC", 0, 0}, Case{"live PAL", 8, 8}, Case{"playback PAL", 1, 1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / "x.264";
    Bytes expected(32, 0);
    {
      QV_c01_HeadInfo writer = NewWriter(file);
      for (int i = 0; i < 31; ++i) {
        const bool secondGroup = i == 30;
        auto r = MakeRecord({std::uint16_t(i == 0 ? 0 : 1), std::uint32_t(8 + 4 * (i % 3)),
                             i % 5 == 0 ? 1024u : 0u, secondGroup ? 2 : 1, c.pal,
                             secondGroup ? 2 : 0, std::uint8_t(i)});
        if (i % 30 == 0) AppendGroup(expected, c.palByte, std::uint8_t(r->resolution), std::uint8_t(r->rateCode));
        AppendFrame(expected, *r);
        ASSERT_TRUE(writer.AddData(*r).ok());
      }
      EXPECT_EQ(writer.FrameCount(), 31);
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
  ASSERT_EQ(bytes.size(), 32u + 32 + 8 + 6000 + 2048);
  const Bytes header(bytes.begin() + 64, bytes.begin() + 72);
  EXPECT_EQ(rec264::GetLe32(header.data()), 24034u);
  EXPECT_EQ(rec264::GetLe32(header.data() + 4), 0u);
}

// Sizes the frame header can't carry would make every later frame unreadable.
TEST(RecordingFileWriter, RefusesFramesTheHeaderCannotDescribe) {
  struct Case {
    std::uint32_t video, audio;
  };
  for (const Case c : {Case{6001, 0}, Case{4, 0}, Case{0, 1024}, Case{8, 1000}, Case{8, 16 * 1024}, Case{rec264::kMaxVideoBytes + 4, 0}}) {
    SCOPED_TRACE(testing::Message() << c.video << "+" << c.audio);
    TempDir dir;
    const fs::path file = dir.path() / "x.264";
    QV_c01_HeadInfo writer = NewWriter(file);
    ASSERT_TRUE(writer.AddData(*MakeRecord({})).ok());
    const auto before = fs::file_size(file);
    EXPECT_EQ(writer.AddData(*MakeRecord({0, c.video, c.audio})).code,
              RecordStatus::Code::kFrameNotStorable);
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
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  QV_c01_HeadInfo writer(UniqueFd(fd), "/dev/full");
  const RecordStatus status = writer.AddData(*MakeRecord({}));
  EXPECT_EQ(status.code, RecordStatus::Code::kWriteFailed);
  EXPECT_EQ(status.error, ENOSPC);
  EXPECT_TRUE(status.StopsRecording());
  EXPECT_NE(status.Text().find("/dev/full"), std::string::npos);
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
  title.insert(0, "x");                         // so the cut falls inside a character
  for (const std::string suffix : {"", "-1", "-123"}) {
    const std::string name = SafeFileName(title, suffix, ".264");
    EXPECT_LE(name.size(), kMaxFileNameBytes);
    EXPECT_GE(name.size(), kMaxFileNameBytes - 1);
    EXPECT_TRUE(name.ends_with(suffix + ".264")) << name;
    const std::string stem = name.substr(0, name.size() - suffix.size() - 4);
    EXPECT_EQ((stem.size() - 1) % 2, 0u) << "split character";
  }
}

namespace {

// A wall clock the test sets.
struct TestClock {
  LocalTime now{2024, 3, 9, 14, 37, 12};
  LocalClock Source() {
    return [this] { return now; };
  }
};

std::unique_ptr<QV_c02_IndexInfo> OpenIndexed(const fs::path& p) {
  auto reader = std::make_unique<QV_c02_IndexInfo>();
  EXPECT_TRUE(reader->Open(p)) << p;
  reader->ReadGopHead();
  return reader;
}

}  // namespace

TEST(HourlyRecorder, FilesByKindStartTimeAndTitleFromTheFirstKeyFrame) {
  TempDir dir;
  TestClock clock;
  HourlyRecorder live("DVR1 [CH 1]_Live", RecordingKind::kLive, clock.Source());
  HourlyRecorder playback("DVR1 [CH 1]_PB", RecordingKind::kPlayback, clock.Source());
  HourlyRecorder sameMinute("DVR1 [CH 2]_Live", RecordingKind::kLive, clock.Source());
  for (HourlyRecorder* r : {&live, &playback, &sameMinute}) ASSERT_TRUE(r->Start(dir.path()).ok());

  EXPECT_EQ(live.CurrentFile(), dir.path() / "Live_20240309_1437" / "DVR1 [CH 1]_Live.264");
  EXPECT_EQ(playback.CurrentFile(), dir.path() / "Search_20240309_1437" / "DVR1 [CH 1]_PB.264");
  EXPECT_EQ(sameMinute.CurrentFile(), dir.path() / "Live_20240309_1437" / "DVR1 [CH 2]_Live.264");

  // Switched on mid-group: nothing until the next key frame.
  EXPECT_TRUE(live.SaveData(*MakeRecord({1, 8, 0, 0, 0, 0, 1})).ok());
  EXPECT_TRUE(live.SaveData(*MakeRecord({1, 8, 0, 0, 0, 0, 2})).ok());
  EXPECT_EQ(fs::file_size(live.CurrentFile()), 0u);
  EXPECT_TRUE(live.SaveData(*MakeRecord({0, 12, 0, 0, 0, 0, 3})).ok());
  EXPECT_TRUE(live.SaveData(*MakeRecord({1, 8, 0, 0, 0, 0, 4})).ok());

  const fs::path file = live.CurrentFile();
  ASSERT_TRUE(live.Stop().ok());
  EXPECT_FALSE(live.IsRecording());
  auto reader = OpenIndexed(file);
  ASSERT_EQ(reader->GetElements(), 2);
  EXPECT_EQ(reader->GetPtr(0)->data[0], 3);
  EXPECT_EQ(reader->GetPtr(1)->data[0], 4);
  EXPECT_EQ(live.SaveData(*MakeRecord({})).code, RecordStatus::Code::kNoFile);
}

// Started at 14:37: the first key frame after 15:00:00 opens a file in the
// 1500 folder; frames before it stay with the old file.
TEST(HourlyRecorder, RotatesAtTheFirstKeyFrameAfterTheHour) {
  TempDir dir;
  TestClock clock;
  HourlyRecorder rec("cam", RecordingKind::kLive, clock.Source());
  ASSERT_TRUE(rec.Start(dir.path()).ok());
  const fs::path first = rec.CurrentFile();
  ASSERT_TRUE(rec.SaveData(*MakeRecord({0, 8, 0, 0, 0, 0, 10})).ok());

  clock.now = {2024, 3, 9, 15, 0, 0};  // exactly an hour after 14:00:00: not yet
  ASSERT_TRUE(rec.SaveData(*MakeRecord({0, 8, 0, 0, 0, 0, 11})).ok());
  clock.now = {2024, 3, 9, 15, 0, 1};
  ASSERT_TRUE(rec.SaveData(*MakeRecord({1, 8, 0, 0, 0, 0, 12})).ok());
  ASSERT_TRUE(rec.SaveData(*MakeRecord({1, 8, 0, 0, 0, 0, 13})).ok());
  EXPECT_EQ(rec.CurrentFile(), first);
  clock.now = {2024, 3, 9, 15, 0, 2};
  ASSERT_TRUE(rec.SaveData(*MakeRecord({0, 8, 0, 0, 0, 0, 14})).ok());
  ASSERT_TRUE(rec.SaveData(*MakeRecord({1, 8, 0, 0, 0, 0, 15})).ok());
  const fs::path second = rec.CurrentFile();
  EXPECT_EQ(second, dir.path() / "Live_20240309_1500" / "cam.264");

  // Across midnight and when the clock is set back a new file starts, too.
  clock.now = {2024, 3, 10, 0, 0, 5};
  ASSERT_TRUE(rec.SaveData(*MakeRecord({0, 8, 0, 0, 0, 0, 16})).ok());
  EXPECT_EQ(rec.CurrentFile(), dir.path() / "Live_20240310_0000" / "cam.264");
  clock.now = {2024, 3, 9, 23, 50, 0};
  ASSERT_TRUE(rec.SaveData(*MakeRecord({0, 8, 0, 0, 0, 0, 17})).ok());
  EXPECT_EQ(rec.CurrentFile(), dir.path() / "Live_20240309_2350" / "cam.264");
  ASSERT_TRUE(rec.Stop().ok());

  auto firstBytes = [](const fs::path& p) {
    auto reader = OpenIndexed(p);
    std::vector<int> marks;
    for (int i = 0; i < reader->GetElements(); ++i) marks.push_back(reader->GetPtr(i)->data[0]);
    return marks;
  };
  EXPECT_EQ(firstBytes(first), (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(firstBytes(second), (std::vector<int>{14, 15}));
}

// A restart within the same minute must not erase the file just recorded.
TEST(HourlyRecorder, RestartInTheSameMinuteAddsASuffix) {
  TempDir dir;
  TestClock clock;
  HourlyRecorder rec("cam/1", RecordingKind::kLive, clock.Source());
  std::vector<fs::path> files;
  for (std::uint8_t mark = 1; mark <= 3; ++mark) {
    ASSERT_TRUE(rec.Start(dir.path()).ok());
    EXPECT_TRUE(rec.Start(dir.path()).ok());  // already open: same file
    files.push_back(rec.CurrentFile());
    ASSERT_TRUE(rec.SaveData(*MakeRecord({0, 8, 0, 0, 0, 0, mark})).ok());
    ASSERT_TRUE(rec.Stop().ok());
  }
  const fs::path folder = dir.path() / "Live_20240309_1437";
  EXPECT_EQ(files, (std::vector<fs::path>{folder / "cam_1.264", folder / "cam_1-1.264", folder / "cam_1-2.264"}));
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto reader = OpenIndexed(files[i]);
    ASSERT_EQ(reader->GetElements(), 1);
    EXPECT_EQ(reader->GetPtr(0)->data[0], i + 1);
  }
}

// Footage is the owner's alone, even under a umask that would let every
// local user read and write it: the file 0600, every folder made for it 0700.
TEST(HourlyRecorder, RecordingsAndTheirFoldersAreTheOwnersAloneUnderAnyUmask) {
  TempDir dir;
  TestClock clock;
  HourlyRecorder rec("cam", RecordingKind::kLive, clock.Source());
  const fs::path root = dir.path() / "Save";  // the recording root is made, too
  const mode_t umaskBefore = ::umask(0);
  const RecordStatus started = rec.Start(root);
  ::umask(umaskBefore);
  ASSERT_TRUE(started.ok());
  const auto mode = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  const fs::path file = rec.CurrentFile();
  EXPECT_EQ(mode(root), 0700u);
  EXPECT_EQ(mode(file.parent_path()), 0700u);
  EXPECT_EQ(mode(file), 0600u);
  EXPECT_TRUE(rec.Stop().ok());
}

// Folders are made all or nothing: a path that fails partway (a name too
// long for the file system, a plain file on the way, a path past the
// system's limit) leaves no folder behind, and a deep valid one is made
// whole. Every path starts under a fresh folder "new" of the test's own.
TEST(RecordingFolders, DeepPathsAreMadeWholeAndFailuresLeaveNothing) {
  std::string deep;
  while (deep.size() + 2 < PATH_MAX - 200) deep += "d/";  // about 2,000 levels
  const struct {
    const char* name;
    std::string below;  // the path below the test folder
    int error;          // 0: made
  } table[] = {
      {"deep but within the limit", "new/" + deep + "Live_20240101_1200", 0},
      {"a name too long, deep down", "new/a/b/c/" + std::string(NAME_MAX + 1, 'n') + "/x", ENAMETOOLONG},
      {"a plain file on the way", "file/new/x", ENOTDIR},
      {"past the system's path limit", "new/" + deep + deep, ENAMETOOLONG},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    const fs::path folder = dir.path() / row.below;
    const std::error_code ec = CreateRecordingFolders(folder);
    EXPECT_EQ(ec.value(), row.error) << ec.message();
    if (row.error == 0) {
      EXPECT_TRUE(fs::is_directory(folder));
      EXPECT_TRUE(CreateRecordingFolders(folder).value() == 0);  // made already: nothing to do
    } else {
      EXPECT_FALSE(fs::exists(dir.path() / "new"));
    }
  }
}

TEST(HourlyRecorder, FolderThatCannotBeCreatedStopsRecording) {
  TempDir dir;
  std::ofstream(dir.path() / "not-a-folder") << "x";
  TestClock clock;
  HourlyRecorder rec("cam", RecordingKind::kLive, clock.Source());
  const RecordStatus status = rec.Start(dir.path() / "not-a-folder");
  EXPECT_EQ(status.code, RecordStatus::Code::kCreateFailed);
  EXPECT_NE(status.error, 0);
  EXPECT_FALSE(rec.IsRecording());
  EXPECT_EQ(rec.LastError().code, RecordStatus::Code::kCreateFailed);
  EXPECT_EQ(rec.SaveData(*MakeRecord({})).code, RecordStatus::Code::kNoFile);
}

// A full disk (here: the file-size limit) ends recording with an error; the
// file keeps every frame that was reported written.
TEST(HourlyRecorder, FullDiskStopsRecordingAndKeepsWholeFrames) {
  TempDir dir;
  TestClock clock;
  HourlyRecorder rec("cam", RecordingKind::kLive, clock.Source());
  ASSERT_TRUE(rec.Start(dir.path()).ok());
  const fs::path file = rec.CurrentFile();

  int written = 0;
  RecordStatus status;
  {
    FileSizeLimit limit(10000);
    ASSERT_TRUE(limit.Applied());
    for (int i = 0; i < 100 && status.ok(); ++i) {
      status = rec.SaveData(*MakeRecord({std::uint16_t(i == 0 ? 0 : 1), 1000, 0, 0, 0, 0, std::uint8_t(i)}));
      if (status.ok()) ++written;
    }
  }

  EXPECT_EQ(status.code, RecordStatus::Code::kWriteFailed);
  EXPECT_EQ(status.error, EFBIG);
  EXPECT_EQ(status.path, file);
  EXPECT_FALSE(rec.IsRecording());
  EXPECT_EQ(rec.LastError().code, RecordStatus::Code::kWriteFailed);
  EXPECT_GT(written, 0);
  auto reader = OpenIndexed(file);
  EXPECT_EQ(reader->GetElements(), written);
  EXPECT_EQ(fs::file_size(file), 32u + 32 + std::uintmax_t(written) * 1008);
}

namespace {

// Frames of every shape: key and other frames, with and without audio,
// across three groups, rates, PAL values and resolutions changing per group.
std::vector<GopPtr> VariedFrames(int count) {
  std::vector<GopPtr> frames;
  for (int i = 0; i < count; ++i) {
    const int group = i / 30;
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
  EXPECT_EQ(reader.ReadGopHead(30), 30);  // indexed in steps, as a window does
  EXPECT_EQ(reader.GetPal(), 0);
  EXPECT_EQ(reader.ReadGopHead(30), 30);
  EXPECT_EQ(reader.GetPal(), 1);
  EXPECT_EQ(reader.ReadGopHead(30), 5);
  EXPECT_EQ(reader.ReadGopHead(30), 0);
  ASSERT_EQ(reader.GetElements(), 65);

  for (int i = 0; i < 65; ++i) {
    SCOPED_TRACE(i);
    const QV_SGOP_HEADER& in = *frames[std::size_t(i)];
    const GopPtr out = reader.GetPtr(i);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->frameType, 0);  // the file doesn't mark key frames
    EXPECT_EQ(out->videoSize, in.videoSize);
    EXPECT_EQ(out->audioSize, in.audioSize);
    EXPECT_EQ(out->rateCode, in.rateCode);
    EXPECT_EQ(out->pal, in.pal);
    EXPECT_EQ(out->resolution, in.resolution);
    EXPECT_EQ(Payload(*out), Payload(in));
    EXPECT_EQ(out->data[out->PayloadSize()], 0);
    EXPECT_EQ(reader.GetFrameCount(i), in.rateCode + 1);
    EXPECT_EQ(reader.GetBuffSize(i), in.PayloadSize());
    EXPECT_EQ(reader.GetAudio(i), Bytes(in.Audio(), in.Audio() + in.audioSize));
  }
  EXPECT_EQ(reader.GetPictureSize(0), (rec264::PictureSize{720, 480}));
  EXPECT_EQ(reader.GetPictureSize(30), (rec264::PictureSize{720, 288}));
  EXPECT_EQ(reader.GetPictureSize(60), (rec264::PictureSize{352, 288}));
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
    pos += (i % 30 == 0 ? 32 : 0) + 8 + frames[std::size_t(i)]->PayloadSize();
    ends.push_back(pos);
  }
  ASSERT_EQ(ends.back(), full);

  for (std::uintmax_t cut = full + 1; cut-- > 0;) {
    fs::resize_file(file, cut);
    int whole = 0;
    while (whole < 32 && ends[std::size_t(whole)] <= cut) ++whole;
    auto reader = OpenIndexed(file);
    ASSERT_EQ(reader->GetElements(), whole) << "cut at " << cut;
    if (whole > 0) {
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
  for (int i = 0; i < 40; ++i) frames.push_back(MakeRecord({0, 8, 0, 1, 0, 0, std::uint8_t(i)}));
  std::uintmax_t secondGroup = 32 + 32 + 30 * 16;
  struct Case {
    const char* name;
    std::uintmax_t offset;
    std::uint8_t value;
    int frames;
  };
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
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(std::streamoff(c.offset));
      f.put(char(c.value));
    }
    auto reader = OpenIndexed(file);
    EXPECT_EQ(reader->GetElements(), c.frames);
    if (c.frames == 40) {
      EXPECT_EQ(reader->GetPal(), c.offset == secondGroup + 1 ? 1 : 0);
      EXPECT_EQ(reader->GetPictureSize(35).has_value(), c.offset != secondGroup + 2);
    }
  }
}

TEST(RecordingFileReader, MissingFileReportsTheError) {
  QV_c02_IndexInfo reader;
  int error = 0;
  EXPECT_FALSE(reader.Open("/nonexistent/x.264", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(reader.ReadGopHead(), 0);
  EXPECT_EQ(reader.GetPtr(0), nullptr);
}
