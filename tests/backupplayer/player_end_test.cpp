// The backup player ended while it plays a recording, its play, load and
// sound threads running: by SIGTERM and by killing the X server under it
// (tests/app/program_end_test.cpp ends the main program every way); and
// while it converts a recording to AVI: by SIGTERM, SIGHUP, SIGINT, the
// display going and SIGKILL. The QV_Rewind of the program folder under test
// (KARV_PROGRAM_DIR of the environment, which ctest sets) runs on an X
// server of the test's own. Each time it ends in time, with exit status 0,
// or 1 when the display went (Qt's X11 plugin calls exit(1) then; the
// player closes in that exit), and its output holds no sanitizer report.
// A conversion so ended never leaves a file under the target's name, and
// the player's next start tells the operator (a "Convert File" box) and
// removes what a killed one left. A conversion that ends says where its
// file is. Screenshots of the boxes go into KARV_SHOTS_DIR, else x_shots
// next to the test program.
//
// CI ends a conversion by SIGTERM, the display going and SIGKILL (SIGHUP
// and SIGINT take SIGTERM's way); KARV_END_MATRIX=full tries them all.
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "avi_test_support.h"
#include "child_process.h"
#include "recording_fixture.h"
#include "x_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The player's window opens at the top left of this screen; its menu bar's
// File and the menu's Open and Convert to avi sit here.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kFileMenu[] = {27, 8};
constexpr int kOpenItem[] = {40, 29};
constexpr int kConvertItem[] = {60, 53};
// A conversion is ended once this much of it is on the disk.
constexpr std::uintmax_t kConvertedBeforeTheEnd = 4 << 20;
// The recording converted while the end comes.
constexpr int kBigRecordingFrames = 20000;
// Generous: a sanitizer build on a busy two-core machine.
constexpr auto kStepTimeout = 60s;

fs::path ProgramDir() { return qEnvironmentVariable("KARV_PROGRAM_DIR", KARV_PROGRAM_DIR).toStdString(); }

// Whether the process has a thread of that name (the play thread names itself).
bool HasThread(pid_t pid, const std::string& name) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    if (ReadText(task.path() / "comm") == name + "\n") return true;
  return false;
}

struct EndCase {
  const char* name;
  bool displayGone;  // else SIGTERM
  int exitStatus;
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }

// The player on the test's X server, in a folder of its own (its program
// folder and working folder) that holds a recording.
class PlayerOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const fs::path program = ProgramDir();
    for (const char* shared : {"Icon", "Data-nocam.264"}) fs::create_symlink(program / shared, folder_ / shared);
    ASSERT_TRUE(x_.Start(kScreenWidth, kScreenHeight)) << "the X server (Xvfb) did not start";
  }

  void TearDown() override {
    if (HasFailure())
      std::printf("the player's output:\n%s\n%s\n", ReadText(Log()).c_str(), x_.Account().c_str());
  }

  // Without a sound server: it runs silent.
  bool StartPlayer() {
    std::vector<std::string> environment = x_.ProgramEnvironment();
    environment.push_back("KARV_HOME=" + folder_.string());
    environment.push_back("PULSE_SERVER=unix:" + (folder_ / "no-sound-server").string());
    return player_.Start({(ProgramDir() / "QV_Rewind").string()}, InheritedEnvironment(environment), Log(), -1,
                         folder_);
  }

  template <typename Pred>
  bool WaitUntil(Pred done) {
    const auto end = Clock::now() + kStepTimeout;
    while (!done()) {
      if (Clock::now() >= end || !player_.Running()) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  // File > item, then the recording's name typed into the file dialog,
  // which opens in the player's working folder.
  void ChooseFromFileMenu(const int (&item)[2]) {
    ASSERT_TRUE(WaitUntil([&] { return !x_.Xdotool({"search", "--onlyvisible", "--name", "QV_Rewind$"}).empty(); }))
        << "no player window" << x_.Screenshot("player_no_window");
    x_.Click(kFileMenu[0], kFileMenu[1]);
    // The menu (untitled, it bears the program's name).
    ASSERT_TRUE(WaitUntil([&] { return !x_.FindWindow("QV_Rewind", "QV_Rewind").empty(); })) << "no File menu";
    x_.Click(item[0], item[1]);
    std::string dialog;
    ASSERT_TRUE(WaitUntil([&] { return !(dialog = x_.FindWindow("QV_Rewind", "Open")).empty(); }))
        << "no file dialog" << x_.Screenshot("player_no_file_dialog");
    x_.Focus(dialog);
    x_.Type(recording_.filename().string());
    x_.Key("Return");
  }

  // Waits for the box titled title and shows it in a screenshot.
  void ExpectBox(const std::string& title, const std::string& shot) {
    std::string box;
    EXPECT_TRUE(WaitUntil([&] { return !(box = x_.FindWindow("QV_Rewind", title)).empty(); }))
        << "no \"" << title << "\" box" << x_.Screenshot(shot + "_missing");
    if (!box.empty()) x_.Screenshot(shot);
  }

  // Waits for the end: the wait status.
  std::optional<int> WaitForEnd() {
    const std::optional<int> status = player_.Wait(kStepTimeout);
    EXPECT_TRUE(status) << "still running " << std::chrono::duration<double>(kStepTimeout).count()
                        << " s after the end was asked for";
    EXPECT_FALSE(HasSanitizerReport(ReadText(Log())));
    return status;
  }

  fs::path Log() const { return folder_ / "player.log"; }

  QTemporaryDir dir_;
  fs::path folder_ = dir_.path().toStdString();
  fs::path recording_ = folder_ / "gate.264";
  XServer x_;
  ChildProcess player_;
};

class PlayerEndTest : public PlayerOnX, public ::testing::WithParamInterface<EndCase> {
 protected:
  void SetUp() override {
    PlayerOnX::SetUp();
    // Longer than the test: it is still playing when it ends.
    rec_fixture::MakeRecording(recording_, {.frames = 1800});
  }
};

TEST_P(PlayerEndTest, EndsCleanlyWhilePlaying) {
  const EndCase& c = GetParam();
  ASSERT_TRUE(StartPlayer());
  ASSERT_NO_FATAL_FAILURE(ChooseFromFileMenu(kOpenItem));
  ASSERT_TRUE(WaitUntil([&] { return HasThread(player_.Pid(), "karv-play"); }))
      << "the recording does not play" << x_.Screenshot("player_not_playing");
  std::this_thread::sleep_for(1s);  // playing for a while first

  const auto asked = Clock::now();
  if (c.displayGone)
    x_.Kill();
  else
    player_.Signal(SIGTERM);
  const std::optional<int> status = WaitForEnd();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status), c.exitStatus);
  std::printf("player ended by %s in %.2f s\n", c.name, std::chrono::duration<double>(Clock::now() - asked).count());
}

INSTANTIATE_TEST_SUITE_P(DisplayAndSignal, PlayerEndTest,
                         ::testing::Values(EndCase{"SIGTERM", false, 0}, EndCase{"display_gone", true, 1}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// How a conversion is ended: a signal, or 0 for the display going.
struct ConversionEndCase {
  const char* name;
  int signal;
  bool inCi;
};

std::ostream& operator<<(std::ostream& out, const ConversionEndCase& c) { return out << c.name; }

class ConversionEndTest : public PlayerOnX, public ::testing::WithParamInterface<ConversionEndCase> {
 protected:
  fs::path Target() const { return folder_ / "gate.avi"; }
  fs::path WorkFile() const { return folder_ / "gate.avi.converting"; }

  // File > Convert to avi, the recording, and OK in "Info" (the target
  // next to the recording).
  void Convert() {
    ASSERT_NO_FATAL_FAILURE(ChooseFromFileMenu(kConvertItem));
    std::string info;
    ASSERT_TRUE(WaitUntil([&] { return !(info = x_.FindWindow("QV_Rewind", "Info")).empty(); }))
        << "no target dialog" << x_.Screenshot("player_no_info_dialog");
    x_.Focus(info);
    x_.Key("Return");
  }
};

// The player is held (SIGSTOP) as soon as the conversion has made its file,
// so the end comes while it converts however fast the machine is.
TEST_P(ConversionEndTest, NeverLeavesAnUnfinishedFileUnderTheTargetName) {
  const ConversionEndCase& c = GetParam();
  if (!c.inCi && qEnvironmentVariable("KARV_END_MATRIX") != "full") GTEST_SKIP() << "KARV_END_MATRIX=full tries it";
  // About 130 MB: many times what converts while the test looks for the file
  // and while the player takes the end.
  rec_fixture::MakeRecording(recording_, {.stream = "d1_big_keyframes.264", .frames = kBigRecordingFrames, .resolution = 0,
                                          .audioEvery = 0, .keepPayloads = false});
  ASSERT_TRUE(StartPlayer());
  ASSERT_NO_FATAL_FAILURE(Convert());
  const auto converting = [&] {
    std::error_code none;
    const std::uintmax_t size = fs::file_size(WorkFile(), none);
    return !none && size >= kConvertedBeforeTheEnd;
  };
  const auto deadline = Clock::now() + kStepTimeout;
  while (!converting() && !fs::exists(Target()) && Clock::now() < deadline && player_.Running())
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(player_.Hold());
  ASSERT_TRUE(converting()) << "no conversion under way" << x_.Screenshot("player_not_converting");
  ASSERT_FALSE(fs::exists(Target())) << "the conversion ended before the test could hold it";
  std::error_code none;
  const std::uintmax_t converted = fs::file_size(WorkFile(), none);

  if (c.signal == 0)
    x_.Kill();
  else
    player_.Signal(c.signal);
  player_.Signal(SIGCONT);
  const auto asked = Clock::now();
  const std::optional<int> status = WaitForEnd();
  ASSERT_TRUE(status);
  if (c.signal == SIGKILL) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
  } else {
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, c.signal == 0 ? 1 : 0);
    EXPECT_FALSE(fs::exists(WorkFile())) << "the close left the unfinished file";
  }
  // A busy machine may let the conversion finish before the close reaches
  // it (the player runs on from SIGCONT while its user-interface thread is
  // still to take the signal): then the file under the target name is whole,
  // every frame in it, and there is nothing to tell at the next start.
  if (c.signal != SIGKILL && fs::exists(Target())) {
    const auto length = fs::file_size(Target());
    const avi_test::Layout avi = avi_test::CheckOpenDmlFile(avi_test::FileSource(Target().string()), length);
    ASSERT_FALSE(avi.indexed.empty());
    EXPECT_EQ(avi.indexed[0].size(), std::size_t(kBigRecordingFrames)) << "a cut conversion under the target name";
    std::printf("conversion finished before %s was taken (%.2f s): whole, %ju bytes\n", c.name,
                std::chrono::duration<double>(Clock::now() - asked).count(), length);
    return;
  }
  EXPECT_FALSE(fs::exists(Target()));
  const bool leftOver = fs::exists(WorkFile());
  std::printf("conversion ended by %s in %.2f s, %ju bytes converted by then: %s\n", c.name,
              std::chrono::duration<double>(Clock::now() - asked).count(), converted,
              leftOver ? "its unfinished file is left for the next start" : "nothing left");

  // The next start tells the operator, and removes what a killed one left.
  if (c.signal == 0) {
    ASSERT_TRUE(x_.Start(kScreenWidth, kScreenHeight));
  }
  ASSERT_TRUE(StartPlayer());
  ExpectBox("Convert File", std::string("player_told_of_a_conversion_ended_by_") + c.name);
  EXPECT_FALSE(fs::exists(WorkFile()));
  EXPECT_FALSE(fs::exists(Target()));
  // A signal while the box waits for the operator ends the player too.
  player_.Signal(SIGTERM);
  const std::optional<int> next = WaitForEnd();
  ASSERT_TRUE(next);
  EXPECT_TRUE(WIFEXITED(*next) && WEXITSTATUS(*next) == 0);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, ConversionEndTest,
                         ::testing::Values(ConversionEndCase{"SIGTERM", SIGTERM, true},
                                           ConversionEndCase{"SIGHUP", SIGHUP, false},
                                           ConversionEndCase{"SIGINT", SIGINT, false},
                                           ConversionEndCase{"display_gone", 0, true},
                                           ConversionEndCase{"SIGKILL", SIGKILL, true}),
                         [](const ::testing::TestParamInfo<ConversionEndCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ConversionEndTest, AFinishedConversionSaysWhereItsFileIs) {
  rec_fixture::MakeRecording(recording_, {.frames = 90});
  ASSERT_TRUE(StartPlayer());
  ASSERT_NO_FATAL_FAILURE(Convert());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(Target()); })) << "not converted";
  // The progress dialog closes a second after the end; the box that follows
  // bears its title.
  ASSERT_TRUE(WaitUntil([&] {
    const std::string id = x_.FindWindow("QV_Rewind", "Convert File");
    return !id.empty() && x_.Xdotool({"getwindowgeometry", id}).find("Geometry: 480x100") == std::string::npos;
  })) << "no word of the finished conversion" << x_.Screenshot("player_conversion_done_missing");
  x_.Screenshot("player_conversion_done");
  EXPECT_FALSE(fs::exists(WorkFile()));
  player_.Signal(SIGTERM);
  const std::optional<int> status = WaitForEnd();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
