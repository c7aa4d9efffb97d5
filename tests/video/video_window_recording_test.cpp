// The video window's live recording: hourly files that file mode plays back,
// the stream's sound handed to the audio window as it arrives, the save
// folder the settings file names, and a recording that cannot be created or
// written, or frames it cannot store, stop it or are counted and said why.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QV_cUserDB.h"
#include "audio/QV_cWaveWnd.h"
#include "background_job.h"
#include "controlbar/QV_cCtrlMenu.h"
#include "file_size_limit.h"
#include "video_window_fixture.h"

namespace fs = std::filesystem;

class RecordingFolder : public ShownOwner {
 protected:
  void SetUp() override {
    ShownOwner::SetUp();
    ASSERT_TRUE(home.isValid());
    QDir(home.path()).mkpath("CFG");
    qputenv("KARV_HOME", home.path().toUtf8());
    site.m_strName = "Gate/../1";
  }
  void TearDown() override {
    WaitForWorkApart();  // the recordings of the windows that went are closed
    qunsetenv("KARV_HOME");
  }

  QTemporaryDir home;
  QV_cUserInfo site{nullptr, 5};
};

// Collects the status lines broadcast on the bus (the texts live only during the call).
class StatusListener : public MessageWindow {
 public:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_STATUS_TEXT)
      lines.push_back(*FromParam<QString>(wParam) + " | " + *FromParam<QString>(lParam));
    return 0;
  }
  QStringList lines;
};

// A live window of the site that wants recording, its status lines collected
// (the listener leaves the bus however the test ends).
class RecordingStatus : public RecordingFolder {
 protected:
  void SetUp() override {
    RecordingFolder::SetUp();
    QV_cUserDB::SetSaveFilePath(home.path() + "/Save/");
    QV_cUserDB::SetRegedit(&listener);
    site.m_bLiveSave = 1;
  }
  void TearDown() override {
    QV_cUserDB::DeleteWnd(&listener);
    RecordingFolder::TearDown();
  }
  StatusListener listener;
};

TEST_F(RecordingFolder, LiveRecordingIsPlayedBackInFileMode) {
  const QString save = home.path() + "/Save/";
  QV_cUserDB::SetSaveFilePath(save);
  site.m_bLiveSave = 1;
  const auto units = Units("cif_ntsc.264");
  auto live = MakeStreamWindow(owner, true, &site, "Gate/../1 [CH 1]");
  live->show();
  // Two passes: the pacing keeps the last 13 frames (a P frame at the head)
  // buffered, so exactly 77 frames are played and recorded.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& gop : MakeGops(units, {0, false, 1024})) live->PushFrame(std::move(gop));
  ASSERT_TRUE(WaitFor([&] { return live->GetStats().decoded == 77; }));
  EXPECT_TRUE(live->IsRecording());
  live->OnMessage(UM_RECORD_FLAG, AsWParam(&site), 0);
  EXPECT_FALSE(live->IsRecording());

  // One hourly folder holding one file named after the title, made safe.
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(save.toStdString()))
    if (entry.is_regular_file()) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const fs::path file = files[0];
  EXPECT_EQ(fs::canonical(file.parent_path().parent_path()), fs::canonical(save.toStdString()));
  EXPECT_EQ(file.parent_path().filename().string().rfind("Live_", 0), 0u);
  EXPECT_EQ(file.filename().string().find('/'), std::string::npos);
  EXPECT_NE(file.filename().string().find("[CH 1]_Live.264"), std::string::npos);

  // The backup player's set-up order. The audio window is declared first so
  // that it outlives the player's play thread even when an assertion ends
  // the test early.
  QV_cWaveWnd wave(&owner);
  QV_c264Wnd player(&owner);
  player.InitWnd(0);
  player.InitEnvironment(0, ProgramFolder());
  player.SetFileName(QString::fromStdString(file.string()));
  player.setGeometry(0, 0, 400, 300);
  player.show();
  player.SetWaveWnd(&wave);
  wave.Init(nullptr);
  wave.SetFile();
  ASSERT_TRUE(WaitFor([&] { return player.GetStats().shown >= 10; }));
  EXPECT_GT(wave.Player()->ReceivedPackets(), 0u);  // the recorded sound plays along
  EXPECT_EQ(player.GetFileFrameCount(), 77);
  EXPECT_GT(LitShare(player.grab(QRect(0, 0, 400, 260)).toImage()), 0.5);
  ASSERT_TRUE(WaitFor([&] { return player.GetCtrlMenu()->Slider().maximum() == 77; }));

  // It plays in a loop: more frames are played than the file holds. Each
  // check below counts played frames rather than watching the clock, so a
  // slow machine only makes it take longer.
  ASSERT_TRUE(WaitFor([&] { return player.GetStats().decoded > 77 + 10; }));
  // A slider release at 45 jumps to frame 30: once two more frames have
  // started, the seek has been taken and play goes on from frame 30.
  player.OnMessage(UM_SEEK, 45, 0);
  const auto seekFrom = player.GetStats().decoded;
  std::uint64_t played = 0;
  int at = -1;
  ASSERT_TRUE(WaitFor([&] {
    const bool taken = player.GetStats().decoded - seekFrom >= 2;
    at = player.GetCurrentFrame();
    played = player.GetStats().decoded - seekFrom;
    return taken;
  }));
  EXPECT_GE(at, 30);
  EXPECT_LE(std::uint64_t(at), 30 + played);

  // Pause holds the play thread at its next frame: at most the frame under
  // way is still played. Play goes on from there.
  player.OnMessage(UM_PLAYER_FUNCTION, QV_cCtrlMenu::kPause, 2);
  const auto paused = player.GetStats().decoded;
  RunEvents(300);
  EXPECT_LE(player.GetStats().decoded, paused + 1);
  player.OnMessage(UM_PLAYER_FUNCTION, QV_cCtrlMenu::kPlay, 2);
  ASSERT_TRUE(WaitFor([&] { return player.GetStats().decoded > paused + 1; }));
  player.SetWaveWnd(nullptr);
}

TEST_F(RecordingFolder, StreamSoundGoesToTheAudioWindowOnArrival) {
  site.m_bLiveEcho[0] = 1;  // live sound of channel 0 chosen
  QV_cWaveWnd wave(&owner);
  wave.Init(nullptr);
  QPoint choice(0, 0);
  wave.OnSetUserInfo(AsWParam(&site), AsLParam(&choice));
  auto live = MakeStreamWindow(owner, true, &site);
  live->SetWaveWnd(&wave);

  const auto units = Units("cif_ntsc.264");
  for (int i = 1; i <= 3; ++i) live->PushFrame(MakeGop(units[std::size_t(i)], false, {0, false, 1024}));
  for (std::size_t i = 0; i < 10; ++i) live->PushFrame(MakeGop(units[i], IsKeyUnit(units[i]), {0, false, 1024}));
  // Frames dropped before the key frame bring no sound.
  EXPECT_EQ(wave.Player()->ReceivedPackets(), 10u);
  live->SetWaveWnd(nullptr);
}

// The save folder comes from CFG/SaveFilePath.ini when it is first needed.
// One longer than the user pop-up takes (a 1 MB path of 5,000 folders) is
// refused there with a notice, and the window records into the default
// folder at once, having made none of the refused folders; a deep folder
// within the limit is made and recorded into.
TEST_F(RecordingFolder, TheSettingsFileNamesTheSaveFolderWithinItsLimits) {
  std::vector<QString> notices;
  QV_cUserDB::SetNoticeHook([&](const QString& text) { notices.push_back(text); });
  struct Unhook {
    ~Unhook() { QV_cUserDB::SetNoticeHook(nullptr); }
  } unhook;
  site.m_bLiveSave = 1;
  const QString deep = home.path() + QString("/deep").repeated((QV_cUserDB::kMaxSaveFilePathLength - home.path().size() - 1) / 5) + "/";
  ASSERT_LE(deep.size(), QV_cUserDB::kMaxSaveFilePathLength);
  const struct {
    const char* name;
    QString stored;
    QString recordsIn;
    std::size_t notices;
  } table[] = {
      {"over-long", home.path() + QString("/%1").arg(QString(199, 'x')).repeated(5000) + "/", home.path() + "/Save/", 1},
      {"deep", deep, deep, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    QV_cUserDB::SetSaveFilePath("");  // forgets the folder read before: the file is read again
    std::ofstream(QDir(home.path()).filePath("CFG/SaveFilePath.ini").toStdString(), std::ios::binary)
        << "[SaveFilePath]\r\npath=" << row.stored.toStdString() << "\r\n";
    notices.clear();
    auto live = MakeStreamWindow(owner, true, &site);
    ASSERT_TRUE(WaitFor([&] { return live->IsRecording(); }));
    live->OnMessage(UM_RECORD_FLAG, AsWParam(&site), 0);
    RunEvents(10);
    EXPECT_EQ(notices.size(), row.notices);
    if (!notices.empty()) {
      EXPECT_TRUE(notices[0].startsWith("The save folder named in CFG/SaveFilePath.ini is too long"));
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(row.recordsIn.toStdString()))
      if (entry.is_regular_file()) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u);
    EXPECT_FALSE(fs::exists(home.path().toStdString() + "/" + std::string(199, 'x')));
  }
}

TEST_F(RecordingStatus, ARecordingThatCannotBeCreatedStopsAndSaysWhy) {
  // The save folder lies under a plain file: no folder can be made there.
  QFile blocker(home.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QV_cUserDB::SetSaveFilePath(home.path() + "/blocker/Save/");

  auto live = MakeStreamWindow(owner, true, &site);
  ASSERT_TRUE(WaitFor([&] { return !listener.lines.isEmpty(); }));
  // The cause comes first: a narrow list cuts the long path, not the cause.
  EXPECT_TRUE(listener.lines[0].startsWith("Gate/../1 | Recording stopped: Not a directory (cannot create "))
      << listener.lines[0].toStdString();
  EXPECT_FALSE(live->IsRecording());
}

TEST_F(RecordingStatus, AWriteFailureMidRecordingStopsAndSaysWhy) {
  auto live = MakeStreamWindow(owner, true, &site);
  ASSERT_TRUE(WaitFor([&] { return live->IsRecording(); }));
  {
    // The disk fills up after a few frames.
    FileSizeLimit limit(20000);
    ASSERT_TRUE(limit.Applied());
    for (int pass = 0; pass < 2; ++pass)
      for (auto& gop : MakeGops(Units("cif_ntsc.264"))) live->PushFrame(std::move(gop));
    ASSERT_TRUE(WaitFor([&] { return !listener.lines.isEmpty(); }));
  }
  EXPECT_TRUE(listener.lines[0].startsWith("Gate/../1 | Recording stopped: File too large (cannot write "))
      << listener.lines[0].toStdString();
  EXPECT_FALSE(live->IsRecording());
}

TEST_F(RecordingStatus, FramesTheRecordingCannotStoreAreCountedAndSaidOncePerFile) {
  const auto units = Units("cif_ntsc.264");
  constexpr int kNotWholeKiB = 100;  // sound a .264 frame header cannot describe
  auto live = MakeStreamWindow(owner, true, &site);
  auto feed = [&] {
    for (int pass = 0; pass < 2; ++pass)
      for (auto& gop : MakeGops(units, {0, false, kNotWholeKiB})) live->PushFrame(std::move(gop));
  };
  feed();
  // Only key frames start a file's frames, so each key frame played is one skip.
  ASSERT_TRUE(WaitFor([&] { return live->GetStats().recordSkipped >= 2; }));
  RunEvents(50);
  ASSERT_EQ(listener.lines.size(), 1);
  EXPECT_TRUE(listener.lines[0].startsWith("Gate/../1 | Recording skipped a frame")) << listener.lines[0].toStdString();
  EXPECT_TRUE(live->IsRecording());  // the recording goes on with the next frame it can store

  // Switched off and on: a new file, said again.
  live->OnMessage(UM_RECORD_FLAG, AsWParam(&site), 0);
  live->OnMessage(UM_RECORD_FLAG, AsWParam(&site), 1);
  feed();
  EXPECT_TRUE(WaitFor([&] { return listener.lines.size() == 2; }));
}
