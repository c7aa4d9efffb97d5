// The backup player ended while it plays a recording, its play, load and
// sound threads running: by SIGTERM and by killing the X server under it
// (tests/app/program_end_test.cpp ends the main program every way). The
// QV_Rewind of the program folder under test (KARV_PROGRAM_DIR of the
// environment, which ctest sets) runs on an X server of the test's own. Each
// time it ends in time, with exit status 0, or 1 when the display went (Qt's
// X11 plugin calls exit(1) then; the player closes in that exit), and its
// output holds no sanitizer report.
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

#include "child_process.h"
#include "recording_fixture.h"
#include "x_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The player's window opens at the top left of this screen; its menu bar's
// File and the menu's Open sit here.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kFileMenu[] = {27, 8};
constexpr int kOpenItem[] = {40, 29};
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

class PlayerEndTest : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const fs::path program = ProgramDir();
    for (const char* shared : {"Icon", "Data-nocam.264"}) fs::create_symlink(program / shared, folder_ / shared);
    // Longer than the test: it is still playing when it ends.
    rec_fixture::MakeRecording(recording_, {.frames = 1800});
    ASSERT_TRUE(x_.Start(kScreenWidth, kScreenHeight)) << "the X server (Xvfb) did not start";
  }

  void TearDown() override {
    if (HasFailure())
      std::printf("the player's output:\n%s\n%s\n", ReadText(Log()).c_str(), x_.Account().c_str());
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

  fs::path Log() const { return folder_ / "player.log"; }

  QTemporaryDir dir_;
  fs::path folder_ = dir_.path().toStdString();
  fs::path recording_ = folder_ / "gate.264";
  XServer x_;
  ChildProcess player_;
};

TEST_P(PlayerEndTest, EndsCleanlyWhilePlaying) {
  const EndCase& c = GetParam();
  // Without a sound server: it runs silent.
  std::vector<std::string> environment = x_.ProgramEnvironment();
  environment.push_back("KARV_HOME=" + folder_.string());
  environment.push_back("PULSE_SERVER=unix:" + (folder_ / "no-sound-server").string());
  ASSERT_TRUE(
      player_.Start({(ProgramDir() / "QV_Rewind").string()}, InheritedEnvironment(environment), Log(), -1, folder_));

  // File > Open, the recording's name typed into the file dialog, which
  // opens in the player's working folder.
  ASSERT_TRUE(WaitUntil([&] { return !x_.Xdotool({"search", "--onlyvisible", "--name", "QV_Rewind$"}).empty(); }))
      << "no player window" << x_.Screenshot("player_no_window");
  x_.Click(kFileMenu[0], kFileMenu[1]);
  // The menu (untitled, it bears the program's name).
  ASSERT_TRUE(WaitUntil([&] { return !x_.FindWindow("QV_Rewind", "QV_Rewind").empty(); })) << "no File menu";
  x_.Click(kOpenItem[0], kOpenItem[1]);
  std::string dialog;
  ASSERT_TRUE(WaitUntil([&] { return !(dialog = x_.FindWindow("QV_Rewind", "Open")).empty(); }))
      << "no file dialog" << x_.Screenshot("player_no_file_dialog");
  x_.Focus(dialog);
  x_.Type(recording_.filename().string());
  x_.Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return HasThread(player_.Pid(), "karv-play"); }))
      << "the recording does not play" << x_.Screenshot("player_not_playing");
  std::this_thread::sleep_for(1s);  // playing for a while first

  const auto asked = Clock::now();
  if (c.displayGone)
    x_.Kill();
  else
    player_.Signal(SIGTERM);
  const std::optional<int> status = player_.Wait(kStepTimeout);
  ASSERT_TRUE(status) << "still running " << std::chrono::duration<double>(kStepTimeout).count()
                      << " s after the end was asked for";
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status), c.exitStatus);
  EXPECT_FALSE(HasSanitizerReport(ReadText(Log())));
  std::printf("player ended by %s in %.2f s\n", c.name, std::chrono::duration<double>(Clock::now() - asked).count());
}

INSTANTIATE_TEST_SUITE_P(DisplayAndSignal, PlayerEndTest,
                         ::testing::Values(EndCase{"SIGTERM", false, 0}, EndCase{"display_gone", true, 1}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
