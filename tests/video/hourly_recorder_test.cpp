// The hourly recordings: files named by kind, start time and title from
// the first key frame, rotation at the first key frame after the hour, the
// owner's rights under any umask, folders made whole, and a folder or a
// disk that fails stops the recording with whole frames kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "file_size_limit.h"
#include "record/hourly_recorder.h"
#include "record/safe_file_name.h"
#include "record_file_fixture.h"

namespace fs = std::filesystem;

namespace {

// A wall clock the test sets.
struct TestClock {
  LocalTime now{2024, 3, 9, 14, 37, 12};
  LocalClock Source() {
    return [this] { return now; };
  }
};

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
