// Every way the real program can end, as an operator's session ends it. The
// QV_KARV of the program folder under test runs on an X server of the test's
// own (Xvfb, started and killed here: the offscreen platform has no display
// to lose), live on the 4 channels of a simulated DVR and recording them
// (Save ticked), and is ended by File > Exit, by SIGTERM, SIGHUP and SIGINT,
// and by killing the X server under it. A SIGTERM also comes at either edge
// of a run: while the program starts (before it is live) and while File >
// Exit's close is under way. Each time:
// - it ends in time with exit status 0, or 1 when the display went (Qt's
//   X11 plugin calls exit(1) then; the program closes in that exit);
// - its output holds no sanitizer report;
// - the DVR, where it was connected, was told: the live and report
//   connections' log-out lines;
// - every recording reads whole to its end (at most a second of its tail
//   unreadable);
// - the database was closed (no -wal file left) and passes its integrity check.
//
// The edges are tried at a few moments each; CI tries one of each kind (the
// start's as soon as the program catches the signal, whatever the machine's
// speed), and KARV_END_MATRIX=full tries them all.
//
// The operator's steps go through the X server (xdotool): the first log-on
// makes the administrator, the DVR connects by itself (its automatic
// connection is on), a click selects it in the side panel's tree, the Live
// tab and its Save box. A screenshot of the live, recording window is saved
// before each end, into KARV_SHOTS_DIR or else the folder x_shots next to
// the test program. Each end's figures are printed on a line of its
// own ("ended by ...").
//
// The program folder under test is KARV_PROGRAM_DIR of the environment
// (ctest sets the build's), so another build's program can be tried.
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "dvr_simulator.h"
#include "record/QV_c02_IndexInfo.h"
#include "site_program_folder.h"
#include "sql_database.h"
#include "x_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using dvrsim::ConnectionKind;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kChannels = 4;
constexpr char kAdministrator[] = "chief";
constexpr char kPassword[] = "Harbour-7";
// Where the operator clicks on that screen, the main window maximised with
// the side panel at its right: the menu bar's File and its Exit, the OK of
// "Log out?", the DVR's row in the tree, the panel's Live tab and the Save
// box on it.
constexpr int kFileMenu[] = {20, 8};
constexpr int kExitItem[] = {40, 29};
constexpr int kLogOutOk[] = {586, 490};
constexpr int kDvrRow[] = {1118, 217};
constexpr int kLiveTab[] = {1137, 131};
constexpr int kSaveBox[] = {1068, 300};
// Frames of the simulator's cameras per second (rate code 0).
constexpr int kFramesPerSecond = 30;
// Every recording holds at least this much before the program is ended.
constexpr int kRecordedFrames = kFramesPerSecond;
// Generous: a sanitizer build on a busy two-core machine.
constexpr auto kStepTimeout = 60s;
constexpr auto kEndTimeout = 60s;

constexpr std::chrono::milliseconds kWhenCaught{-1};

enum class Way { kExit, kSigterm, kSighup, kSigint, kDisplayGone, kSigtermWhileStarting, kSigtermAfterExit };

struct EndCase {
  Way way;
  const char* name;
  int exitStatus;
  // kSigtermWhileStarting: after the start (kWhenCaught: as soon as the
  // program catches it); kSigtermAfterExit: after the OK of "Log out?".
  std::chrono::milliseconds after{0};
  bool inCi = true;  // else only with KARV_END_MATRIX=full
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }

fs::path ProgramDir() { return qEnvironmentVariable("KARV_PROGRAM_DIR", KARV_PROGRAM_DIR).toStdString(); }

std::vector<fs::path> Recordings(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder / "Save", error))
    if (entry.is_regular_file() && entry.path().extension() == ".264") files.push_back(entry.path());
  return files;
}

struct Readable {
  int frames = 0;
  std::uint64_t unreadableTail = 0;  // bytes behind the last whole frame
  std::uint64_t bytesPerSecond = 0;  // of its whole frames
};

Readable ReadRecording(const fs::path& file) {
  QV_c02_IndexInfo index;
  Readable readable;
  if (!index.Open(file)) return readable;
  index.ReadGopHead();
  readable.frames = index.GetElements();
  const std::uint64_t size = fs::file_size(file);
  readable.unreadableTail = size - index.IndexedEnd();
  if (readable.frames > 0)
    readable.bytesPerSecond = index.IndexedEnd() * kFramesPerSecond / std::uint64_t(readable.frames);
  return readable;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class ProgramEndTest : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    folder_ = fs::path(dir_.path().toStdString());
    dvrsim::SimConfig config;
    config.userId = "admin";
    config.password = "1234";
    const fs::path stream = fs::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
    for (int ch = 0; ch < kChannels; ++ch) config.channel.push_back({.stream = stream});
    dvr_ = std::make_unique<dvrsim::DvrSimulator>(config);
    dvr_->Start();
    // One 4-channel DVR whose automatic connection is on.
    ASSERT_TRUE(MakeSiteProgramFolder(folder_, ProgramDir(), {"Site", "Gate", "k-gate", "2", dvr_->Port(), true}))
        << "no program folder from " << ProgramDir();
    ASSERT_TRUE(x_.Start(kScreenWidth, kScreenHeight)) << "the X server (Xvfb) did not start";
  }

  void TearDown() override {
    if (HasFailure())
      std::printf("the program's output:\n%s\n%s\n", ReadText(Log()).c_str(), x_.Account().c_str());
    program_.Kill();
    x_.Kill();
    dvr_.reset();
  }

  // The program as the run command starts it, on this test's display, with
  // no sound server (it runs silent).
  bool StartProgram() {
    std::vector<std::string> environment = x_.ProgramEnvironment();
    environment.push_back("KARV_HOME=" + folder_.string());
    environment.push_back("PULSE_SERVER=unix:" + (folder_ / "no-sound-server").string());
    started_ = Clock::now();
    return program_.Start({(ProgramDir() / "QV_KARV").string()}, InheritedEnvironment(environment), Log());
  }

  void Click(const int (&at)[2]) { x_.Click(at[0], at[1]); }

  // Waits for the program's window titled title; its id ("" after the wait).
  std::string WaitForWindow(const std::string& title) {
    std::string id;
    WaitUntil([&] { return !(id = x_.FindWindow("QV_KARV", title)).empty(); });
    return id;
  }

  template <typename Pred>
  bool WaitUntil(Pred done, Clock::duration limit = kStepTimeout) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() >= end || !program_.Running()) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  // The first log-on makes the administrator: ID, password, the password again.
  void LogOn() {
    // Untitled, it bears the program's name; the main window is "KARV".
    const std::string dialog = WaitForWindow("QV_KARV");
    ASSERT_FALSE(dialog.empty()) << "no log-on dialog" << x_.Screenshot("no_log_on");
    x_.Focus(dialog);
    for (const char* text : {kAdministrator, kPassword, kPassword}) {
      x_.Type(text);
      x_.Key("Return");
    }
  }

  // Live on every channel (the automatic connection), then Save ticked:
  // every channel's recording holds kRecordedFrames.
  void GoLiveAndRecord() {
    ASSERT_TRUE(WaitUntil([&] { return !dvr_->ReceivedLines(ConnectionKind::Live).empty(); }))
        << "the DVR got no live connection: the log-on or the automatic connection failed" << x_.Screenshot("no_live");
    Click(kDvrRow);
    Click(kLiveTab);
    Click(kSaveBox);
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<fs::path> files = Recordings(folder_);
      if (int(files.size()) < kChannels) return false;
      for (const fs::path& file : files)
        if (ReadRecording(file).frames < kRecordedFrames) return false;
      return true;
    })) << "the live channels were not recorded" << x_.Screenshot("no_recording");
  }

  // Ends the program the case's way; the moment the end was asked for.
  Clock::time_point End(const EndCase& c) {
    switch (c.way) {
      case Way::kExit:
      case Way::kSigtermAfterExit: {
        Click(kFileMenu);
        EXPECT_FALSE(WaitForWindow("QV_KARV").empty()) << "no File menu";  // untitled
        Click(kExitItem);
        // Somebody is logged on: "Log out?" is answered with OK.
        EXPECT_FALSE(WaitForWindow("Log out").empty()) << "File > Exit asked nothing" << x_.Screenshot("no_question");
        const auto asked = Clock::now();
        Click(kLogOutOk);
        if (c.way == Way::kExit) return asked;
        std::this_thread::sleep_for(c.after);  // from the OK's click
        program_.Signal(SIGTERM);
        break;
      }
      case Way::kSigterm: program_.Signal(SIGTERM); break;
      case Way::kSighup: program_.Signal(SIGHUP); break;
      case Way::kSigint: program_.Signal(SIGINT); break;
      case Way::kDisplayGone: x_.Kill(); break;
      case Way::kSigtermWhileStarting: {
        for (;;) {
          if (!caught_ && program_.Catches(SIGTERM)) caught_ = Clock::now();
          if (c.after == kWhenCaught ? caught_.has_value() : Clock::now() >= started_ + c.after) break;
          if (Clock::now() >= started_ + kStepTimeout || !program_.Running()) break;
          std::this_thread::sleep_for(1ms);
        }
        program_.Signal(SIGTERM);
        break;
      }
    }
    return Clock::now();
  }

  fs::path Log() const { return folder_ / "program.log"; }

  QTemporaryDir dir_;
  fs::path folder_;
  std::unique_ptr<dvrsim::DvrSimulator> dvr_;
  XServer x_;
  ChildProcess program_;
  Clock::time_point started_;
  std::optional<Clock::time_point> caught_;  // when the program was first seen to catch SIGTERM
};

TEST_P(ProgramEndTest, EndsCleanly) {
  const EndCase& c = GetParam();
  if (!c.inCi && qEnvironmentVariable("KARV_END_MATRIX") != "full") GTEST_SKIP() << "KARV_END_MATRIX=full tries it";
  const bool starting = c.way == Way::kSigtermWhileStarting;
  ASSERT_TRUE(StartProgram()) << "QV_KARV did not start from " << ProgramDir();
  if (!starting) {
    ASSERT_NO_FATAL_FAILURE(LogOn());
    ASSERT_NO_FATAL_FAILURE(GoLiveAndRecord());
    x_.Screenshot(std::string("live_recording_before_") + c.name);
  }

  const Clock::time_point asked = End(c);
  const std::optional<int> status = program_.Wait(kEndTimeout);
  const double took = Seconds(Clock::now() - asked);
  const std::string output = ReadText(Log());
  if (starting) {
    if (caught_)
      std::printf("SIGTERM caught from %.0f ms after the start\n", Seconds(*caught_ - started_) * 1000);
    else
      std::printf("SIGTERM came before the program could catch it (its loading and, in a sanitizer build, the "
                  "sanitizer's start)\n");
  }
  ASSERT_TRUE(status) << "still running " << Seconds(kEndTimeout) << " s after the end was asked for"
                      << (c.way == Way::kDisplayGone ? "" : x_.Screenshot(std::string("still_running_") + c.name));

  // A clean end, in time, with the expected status.
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  const int exitStatus = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  EXPECT_EQ(exitStatus, c.exitStatus);
  EXPECT_FALSE(HasSanitizerReport(output));

  // The DVR, where it was connected, was told.
  const bool connected = !dvr_->ReceivedLines(ConnectionKind::Any).empty();
  const bool liveOut = dvr_->WaitForLine(ConnectionKind::Live, "view -T\n", 1s);
  const bool reportOut = dvr_->WaitForLine(ConnectionKind::Report, "report -T\n", 1s);
  if (!starting || connected) {
    EXPECT_TRUE(liveOut && reportOut) << "log-out lines: live " << liveOut << ", report " << reportOut;
  }

  // Every recording reads whole to within a second of its end.
  const std::vector<fs::path> files = Recordings(folder_);
  if (!starting) {
    EXPECT_GE(int(files.size()), kChannels);
  }
  std::uint64_t worstTail = 0;
  for (const fs::path& file : files) {
    const Readable readable = ReadRecording(file);
    EXPECT_GE(readable.frames, kRecordedFrames) << file;
    EXPECT_LT(readable.unreadableTail, readable.bytesPerSecond) << file << ": more than a second unreadable at its end";
    worstTail = std::max(worstTail, readable.unreadableTail);
  }

  // The database was closed and is whole.
  const fs::path database = folder_ / "db/db.mdb";
  const bool walLeft = fs::exists(database.string() + "-wal");
  EXPECT_FALSE(walLeft) << "the database was not closed";
  auto db = SqlDatabase::OpenExisting(database, /*readOnly=*/true);
  ASSERT_TRUE(db);
  const SqlRows check = db->Query("PRAGMA integrity_check");
  ASSERT_FALSE(check.empty());
  EXPECT_EQ(check[0][0].toStdString(), "ok");

  std::printf("ended by %s: exit status %d, %.2f s, %s, log-out lines %s, %zu recordings (largest unreadable tail "
              "%llu bytes), database %s, integrity %s\n",
              c.name, exitStatus, took, HasSanitizerReport(output) ? "sanitizer report" : "no crash",
              liveOut && reportOut ? "seen" : connected ? "missing" : "none (no DVR connected)", files.size(),
              static_cast<unsigned long long>(worstTail),
              walLeft ? "-wal left" : "closed", check[0][0].toUtf8().constData());
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, ProgramEndTest,
    ::testing::Values(EndCase{Way::kExit, "Exit", 0}, EndCase{Way::kSigterm, "SIGTERM", 0},
                      EndCase{Way::kSighup, "SIGHUP", 0}, EndCase{Way::kSigint, "SIGINT", 0},
                      EndCase{Way::kDisplayGone, "display_gone", 1},
                      EndCase{Way::kSigtermWhileStarting, "SIGTERM_when_first_caught", 0, kWhenCaught},
                      EndCase{Way::kSigtermWhileStarting, "SIGTERM_200ms_after_start", 0, 200ms, false},
                      EndCase{Way::kSigtermWhileStarting, "SIGTERM_500ms_after_start", 0, 500ms, false},
                      EndCase{Way::kSigtermWhileStarting, "SIGTERM_1s_after_start", 0, 1000ms, false},
                      EndCase{Way::kSigtermWhileStarting, "SIGTERM_2s_after_start", 0, 2000ms, false},
                      EndCase{Way::kSigtermAfterExit, "SIGTERM_0ms_after_Exit", 0, 0ms, false},
                      EndCase{Way::kSigtermAfterExit, "SIGTERM_50ms_after_Exit", 0, 50ms},
                      EndCase{Way::kSigtermAfterExit, "SIGTERM_100ms_after_Exit", 0, 100ms, false},
                      EndCase{Way::kSigtermAfterExit, "SIGTERM_300ms_after_Exit", 0, 300ms, false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
