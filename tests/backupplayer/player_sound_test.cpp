// The backup player's sound as an operator hears it, through a private sound
// server whose sink is recorded. The recordings carry a tone per KiB of
// sound (chunk k at 400 + 20 k Hz), so each slice of the recording tells
// which chunk is playing: a file's sound starts with its first chunk and its
// first picture, follows the picture through a loop, stops on pause and on
// mute, and comes back with the picture. A recording made as a live window
// stores a DVR's stream is heard with its picture from the first one on.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "audio/QV_cWaveWnd.h"
#include "controlbar/QV_cCtrlMenu.h"
#include "controlbar/QV_cMoveButton.h"
#include "recording_fixture.h"
#include "shell/CMainFrame.h"
#include "shell/CQV_RewindView.h"
#include "listening_judge.h"
#include "sound_in_step.h"
#include "sound_recorder.h"
#include "sound_server_environment.h"
#include "tone_track.h"
#include "wait_for.h"
#include "white_paints.h"
#include "window/QV_c264Wnd.h"
#include "QV_cUserInfo.h"

namespace {

[[maybe_unused]] auto* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

using Clock = std::chrono::steady_clock;
constexpr int kRate = SoundRecorder::kRate;
constexpr std::size_t kSlice = kRate / 50;  // 20 ms
constexpr double kFirstTone = 400, kToneStep = 20, kToneTolerance = 6;
constexpr double kOtherTone = 1600;  // the third recording's first chunk
constexpr double kChunkSeconds = 1600.0 / 7899;
// Sound is back within this time of play or unmute.
constexpr double kResumeSeconds = 0.8;
// Sound the server had already mixed when the player stopped it (pause, mute).
constexpr double kStopSeconds = 0.04;
// A file's first sound comes within this time of its open: with the first
// picture (sound behind its picture is noticed from about 0.125 s), the
// picture's own way to the screen included.
constexpr double kStartSeconds = 0.2;
// The longest silence a loop may leave between the old pass and the new.
constexpr double kLoopGapSeconds = 0.3;
// A lost server that is back is heard again within this time...
constexpr double kHeardAgainSeconds = 2.0;
// ...of which the sound may take this long from the look that finds the
// server to the sink (connect, open a stream, fill it): the player must look
// at least this often.
constexpr double kLookSeconds = kHeardAgainSeconds - 0.5;

class StubView : public CQV_RewindView {
 public:
  QString file;

 protected:
  QString ChooseFile() override { return file; }
};

// The chunk a slice carries, or -1.
int ChunkOf(const ToneSlice& slice, int chunks, double firstTone = kFirstTone) {
  std::vector<double> tones;
  for (int k = 0; k < chunks; ++k) tones.push_back(firstTone + kToneStep * k);
  return slice.hertz > 0 ? ToneIndex(slice.hertz, tones, kToneTolerance) : -1;
}

class PlayerSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    const std::filesystem::path folder = dir_->path().toStdString();
    // 10 s (49 chunks) and 2.9 s (14 chunks, the last one carried by the
    // last frame, so the sound runs to the loop's seam) at 30 frames a second.
    longChunkAt_ = rec_fixture::MakeRecording(folder / "long.264", {.frames = 300, .toneHz = kFirstTone,
                                                                    .toneStepHz = kToneStep}).toneChunkAt;
    long_ = int(longChunkAt_.size());
    short_ = rec_fixture::MakeRecording(folder / "short.264", {.frames = 87, .toneHz = kFirstTone,
                                                               .toneStepHz = kToneStep}).toneChunkAt.size();
    // Tones of their own, above the long recording's.
    other_ = rec_fixture::MakeRecording(folder / "other.264", {.frames = 87, .toneHz = kOtherTone,
                                                               .toneStepHz = kToneStep}).toneChunkAt.size();
    // 10 s of the simulator's flashing camera, as a live window stores it.
    rec_fixture::MakeLiveRecording(folder / "live.264",
                                   {.stream = rec_fixture::StreamPath("cif_flash.264"), .burstAtLoopStart = true}, 300);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    qputenv("KARV_HOME", QByteArray(KARV_PROGRAM_DIR));
    QV_cUserInfo::SetVolumn(100);
  }
  void TearDown() override { qunsetenv("KARV_HOME"); }

  // Listens as a listening test does (judged against its control): each run
  // with a player of its own and the recording running.
  void Listen(const std::function<void(ListeningRun&)>& listen) {
    JudgeListening(*SoundServerEnvironment::Current(), [&](ListeningRun& run) {
      view_ = new StubView;
      frame_ = std::make_unique<CMainFrame>(view_);
      frame_->show();
      std::string error;
      if (recorder_.Start(&error)) {
        listen(run);
      } else {
        ADD_FAILURE() << error;
      }
      frame_.reset();
      recorder_.Stop();
    }, {sound_way::kFile, /*userInterface=*/true});
  }

  Clock::time_point Open(const char* name) {
    view_->file = dir_->filePath(name);
    const Clock::time_point at = Clock::now();
    frame_->Action(CMainFrame::ID_FILE_OPEN)->trigger();
    return at;
  }
  // A click on the control bar's button; returns when it was made.
  Clock::time_point Click(int command) {
    QV_cMoveButton* button = view_->GetVideo()->GetCtrlMenu()->Button(command);
    const Clock::time_point at = Clock::now();
    QTest::mousePress(button, Qt::LeftButton, {}, {5, 5});
    QTest::mouseRelease(button, Qt::LeftButton, {}, {5, 5});
    return at;
  }
  void RecordUntil(Clock::time_point t, double extraSeconds) {
    ASSERT_TRUE(WaitFor([&] { return recorder_.Reached(t, extraSeconds); }));
  }
  double Position(Clock::time_point t) const { return recorder_.PositionOf(t); }
  // The recording's slices from moment t on (from is t's sample); they are
  // the run's account of what it heard.
  struct Track {
    std::size_t from;
    std::vector<ToneSlice> slices;
  };
  Track HeardFrom(ListeningRun& run, Clock::time_point t) const {
    const auto from = std::size_t(std::max(0.0, Position(t)));
    Track track{from, TrackTones(recorder_.Samples(), kRate, kSlice, from)};
    run.Heard(DescribeTrack(track.slices, kRate, from));
    return track;
  }
  Clock::time_point Moment(double position) const { return recorder_.TimeOf(position); }
  static double Seconds(double samples) { return samples / kRate; }

  // The chunk of the long recording whose sound goes with frame f: the
  // first one carried after it (a chunk is carried once it is complete).
  static int ChunkOnShow(int f) {
    return int(std::upper_bound(longChunkAt_.begin(), longChunkAt_.end(), f) - longChunkAt_.begin());
  }

  static QTemporaryDir* dir_;
  static int long_, short_, other_;  // chunks in each recording
  static std::vector<int> longChunkAt_;  // the frame that carries each chunk of the long one
  StubView* view_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
  SoundRecorder recorder_{*SoundServerEnvironment::Current()};
};

QTemporaryDir* PlayerSound::dir_ = nullptr;
int PlayerSound::long_ = 0;
int PlayerSound::short_ = 0;
int PlayerSound::other_ = 0;
std::vector<int> PlayerSound::longChunkAt_;

TEST_F(PlayerSound, FileSoundStartsWithItsFirstChunkAndItsPicture) {
  Listen([&](ListeningRun& run) {
    const Clock::time_point opened = Open("long.264");
    RecordUntil(opened, 2.0);
    const auto [from, slices] = HeardFrom(run, opened);
    std::vector<std::pair<double, int>> heard;  // (start, chunk) of each slice that tells one
    for (const ToneSlice& s : slices)
      if (int chunk = ChunkOf(s, long_); chunk >= 0) heard.emplace_back(double(s.start), chunk);
    if (heard.empty()) {
      run.CheckLate(opened, Clock::now(), kStartSeconds, "the file is not heard");
      return;
    }
    run.CheckGap(heard.front().second == 0, opened, Moment(heard.front().first),
                 "the sound starts with chunk " + std::to_string(heard.front().second));
    // The first frame is shown as the file opens, and its sound comes with it.
    const double start = Seconds(heard.front().first - double(from));
    run.CheckLate(opened, Moment(heard.front().first), kStartSeconds,
                  "the sound starts " + std::to_string(start) + " s after the open, behind its picture");
    double firstChunkHeard = 0;
    for (const auto& [at, chunk] : heard) firstChunkHeard += chunk == 0 ? double(kSlice) : 0;
    // Each of the first chunks in turn, none left out.
    for (std::size_t i = 1; i < heard.size(); ++i) {
      const std::string what =
          "chunk " + std::to_string(heard[i].second) + " follows chunk " + std::to_string(heard[i - 1].second);
      run.CheckGap(heard[i].second - heard[i - 1].second <= 1, Moment(heard[i - 1].first), Moment(heard[i].first), what);
      run.CheckWrong(heard[i].second >= heard[i - 1].second, Moment(heard[i].first), Moment(heard[i].first), what);
    }
    // Slices that straddle the chunk's ends tell no tone: up to two are lost;
    // and the recording may miss the very start of the sound stream.
    run.CheckGap(Seconds(firstChunkHeard) >=
                     kChunkSeconds - 2 * Seconds(kSlice) - SoundRecorder::kLatencyMilliseconds / 1000.0,
                 Moment(heard.front().first), Moment(heard.front().first + kChunkSeconds * kRate),
                 "the first chunk is heard for " + std::to_string(Seconds(firstChunkHeard)) + " s only");
    std::printf("first sound %.3f s after opening; first chunk heard for %.3f s of %.3f s\n",
                Seconds(heard.front().first - double(from)), Seconds(firstChunkHeard), kChunkSeconds);
  });
}

// At each loop the old pass's sound gives way to the new pass's first chunk
// after a short gap; no chunk of the old pass comes back after the seam.
TEST_F(PlayerSound, LoopRestartsTheSoundWithTheFirstChunkAfterAShortGap) {
  Listen([&](ListeningRun& run) {
    const Clock::time_point opened = Open("short.264");
    RecordUntil(opened, 8.0);  // two seams
    const auto [from, slices] = HeardFrom(run, opened);
    int seams = 0;
    const ToneSlice* previous = nullptr;
    for (const ToneSlice& s : slices) {
      const int chunk = ChunkOf(s, short_);
      if (chunk < 0) continue;
      if (previous) {
        const int before = ChunkOf(*previous, short_);
        const auto was = Moment(double(previous->start)), now = Moment(double(s.start));
        const std::string step = "chunk " + std::to_string(before) + ", then chunk " + std::to_string(chunk);
        if (chunk < before) {  // a seam: from near the end straight to the first chunk
          ++seams;
          const double gap = Seconds(double(s.start) - double(previous->start + previous->samples));
          run.CheckGap(before >= short_ - 2, was, now, step + ": the pass ended early");
          run.CheckGap(chunk == 0, was, now, step + ": the new pass starts late");
          // Silence past the allowance is sound missing.
          run.CheckGap(gap < kLoopGapSeconds, Moment(double(previous->start + previous->samples) + kLoopGapSeconds * kRate),
                       now, step + " after " + std::to_string(gap) + " s without sound");
          std::printf("loop at %.2f s: chunk %d, then %.3f s without a chunk, then chunk %d\n",
                      Seconds(double(s.start) - double(from)), before, gap, chunk);
        } else {
          run.CheckGap(chunk - before <= 1, was, now, step + ": a chunk was lost");
        }
      }
      previous = &s;
    }
    run.CheckGap(seams >= 2, opened, Clock::now(), std::to_string(seams) + " loops heard in 8 s");
  });
}

// Pause, and mute, stop the sound at once; play, and unmute, bring it back
// soon with the picture: from the chunk that goes with the frame on show, or
// the next, never with sound from before the stop nor from ahead of the
// picture. After a pause the sound plays on from where it stopped, within a
// chunk: none is skipped.
TEST_F(PlayerSound, PauseAndMuteStopTheSoundAndItComesBackWithThePicture) {
  struct Case {
    const char* name;
    int stop, resume;  // control-bar buttons
  };
  Listen([&](ListeningRun& run) {
    Open("long.264");
    ASSERT_TRUE(WaitFor([&] { return view_->GetVideo()->GetCurrentFrame() >= 60; }));
    std::string track;
    for (const Case& c : {Case{"pause, play", QV_cCtrlMenu::kPause, QV_cCtrlMenu::kPlay},
                          Case{"mute, unmute", QV_cCtrlMenu::kMute, QV_cCtrlMenu::kMute}}) {
      const Clock::time_point stopped = Click(c.stop);
      RecordUntil(stopped, 1.0);
      const int shownBefore = view_->GetVideo()->GetCurrentFrame();
      const Clock::time_point resumed = Click(c.resume);
      const int shownAfter = view_->GetVideo()->GetCurrentFrame();
      RecordUntil(resumed, 1.5);

      const auto samples = recorder_.Samples();
      const auto from = std::size_t(std::max(0.0, Position(stopped) - 2.0 * kRate));
      const auto slices = TrackTones(samples, kRate, kSlice, from);
      track += std::string(c.name) + ", times from 2 s before the stop:\n" + DescribeTrack(slices, kRate, from);
      run.Heard(track);
      const double stopAt = Position(stopped), resumeAt = Position(resumed);
      double soundAfterStop = stopAt;
      int firstAfter = -1, lastBefore = -1;
      double firstAfterStart = 0;
      for (const ToneSlice& s : slices) {
        const double start = double(s.start), end = double(s.start + s.samples);
        // Up to the resume: a slice across it may already hold the sound that comes back.
        if (end <= resumeAt && end > stopAt && s.hertz != ToneSlice::kSilent)
          soundAfterStop = std::max(soundAfterStop, end);
        const int chunk = ChunkOf(s, long_);
        if (chunk >= 0 && end <= stopAt) lastBefore = chunk;
        if (chunk >= 0 && start >= resumeAt && firstAfter < 0) {
          firstAfter = chunk;
          firstAfterStart = start;
        }
      }
      const std::string name = std::string(c.name) + ": ";
      run.CheckLate(stopped, Moment(soundAfterStop), kStopSeconds,
                    name + "sound " + std::to_string(Seconds(soundAfterStop - stopAt)) + " s after the stop");
      if (firstAfter < 0) {
        run.CheckLate(resumed, Clock::now(), kResumeSeconds, name + "no sound after the resume");
        continue;
      }
      const auto back = Moment(firstAfterStart);
      const std::string chunks = "sound back with chunk " + std::to_string(firstAfter) + ", stopped in chunk " +
                                 std::to_string(lastBefore) + ", picture from frame " + std::to_string(shownBefore) +
                                 " to " + std::to_string(shownAfter);
      run.CheckLate(resumed, back, kResumeSeconds,
                    name + "sound back only " + std::to_string(Seconds(firstAfterStart - resumeAt)) + " s after");
      // Which chunk comes back is the program's choice, never the machine's.
      run.CheckWrong(firstAfter >= ChunkOnShow(shownBefore), resumed, back, name + chunks + ": behind the picture");
      run.CheckWrong(firstAfter <= ChunkOnShow(shownAfter) + 1, resumed, back, name + chunks + ": ahead of the picture");
      // Where it stopped is known only when it was heard before the stop.
      run.CheckGap(lastBefore >= 0, stopped - std::chrono::seconds(2), stopped, name + "nothing heard before the stop");
      if (c.stop == QV_cCtrlMenu::kPause && lastBefore >= 0) {
        run.CheckWrong(firstAfter >= lastBefore, resumed, back, name + chunks + ": sound from before the pause");
        run.CheckWrong(firstAfter <= lastBefore + 1, resumed, back,
                       name + chunks + ": chunks after the paused one skipped");
      }
      std::printf("%s: sound stopped in chunk %d, picture at chunk %d, sound back with chunk %d %.3f s after the click\n",
                  c.name, lastBefore, ChunkOnShow(shownAfter), firstAfter, Seconds(firstAfterStart - resumeAt));
    }
  });
}

// Opening another file stops the first one's sound at once: nothing of it is
// heard after the open, the new file's first chunk least of all.
TEST_F(PlayerSound, OpeningASecondFileStopsTheFirstOnesSound) {
  Listen([&](ListeningRun& run) {
    const Clock::time_point first = Open("long.264");
    RecordUntil(first, 2.0);
    const Clock::time_point second = Open("other.264");
    RecordUntil(second, 2.0);
    const auto [from, slices] = HeardFrom(run, first);
    double lastOld = -1, firstNew = -1;
    for (const ToneSlice& s : slices) {
      if (ChunkOf(s, long_) >= 0) lastOld = double(s.start + s.samples);
      if (firstNew < 0 && ChunkOf(s, other_, kOtherTone) >= 0) firstNew = double(s.start);
    }
    if (firstNew < 0) {
      run.CheckLate(second, Clock::now(), kResumeSeconds, "the second file is not heard");
      return;
    }
    run.CheckLate(second, Moment(lastOld), kStopSeconds,
                  "the first file is heard " + std::to_string(Seconds(lastOld - Position(second))) + " s after the open");
    run.CheckWrong(lastOld < firstNew, Moment(firstNew), Moment(lastOld),
                   "the first file is heard after the second began");
    std::printf("first file until %+.3f s of the second's open, second file from %+.3f s\n",
                Seconds(lastOld - Position(second)), Seconds(firstNew - Position(second)));
  });
}

// The simulator's camera flashes white every 3 s, and its sound carries a
// burst (three times its 440 Hz tone) from the moment of each flash, in the
// KiB that covers it, stored on the frame it was sent with once complete.
// Each burst is heard with its flash, the first one included: sound behind
// its picture is noticed from about 125 ms, ahead of it from about 45 ms. A
// picture is taken as shown when the paint that drew it ends.
TEST_F(PlayerSound, ARecordingMadeLiveIsHeardWithItsPictureFromTheStart) {
  constexpr double kBurstTone = 3 * 440;
  constexpr std::size_t kFlashes = 3;
  Listen([&](ListeningRun& run) {
    const Clock::time_point opened = Open("live.264");
    // The open made the window; its first paint is still to come.
    const WhitePaints paints(*view_->GetVideo());
    RecordUntil(opened, 7.5);
    const auto [from, slices] = HeardFrom(run, opened);
    std::vector<Clock::time_point> bursts;
    bool inBurst = false;
    for (const ToneSlice& s : slices) {
      const bool burst = std::abs(s.hertz - kBurstTone) <= kToneTolerance;
      if (burst && !inBurst) bursts.push_back(Moment(double(s.start)));
      inBurst = burst;
    }
    run.CheckGap(bursts.size() >= kFlashes, opened, Clock::now(),
                 std::to_string(bursts.size()) + " bursts heard in 7.5 s");
    // A flash whose picture was never painted (the window drew the next
    // picture before a paint came) times nothing and is left out.
    const std::vector<Clock::time_point>& flashes = paints.TurnedWhite();
    std::size_t measured = 0;
    for (std::size_t i = 0; i < bursts.size() && i < kFlashes; ++i) {
      const auto shown = std::find_if(flashes.begin(), flashes.end(),
                                      [&](Clock::time_point f) { return f > bursts[i] - std::chrono::seconds(1); });
      if (shown == flashes.end() || *shown > bursts[i] + std::chrono::seconds(1)) continue;
      ++measured;
      in_step::CheckInStep(run, {i, *shown, bursts[i]}, "flash", in_step::kSliceSeconds, in_step::Picture::kShown);
      std::printf("flash %zu shown %.3f s after the open, its burst heard %+.0f ms after it\n", i,
                  std::chrono::duration<double>(*shown - opened).count(),
                  std::chrono::duration<double, std::milli>(bursts[i] - *shown).count());
    }
    run.CheckGap(measured > 0, opened, Clock::now(), "no flash painted in 7.5 s");
  });
}

// The sound server goes away while a file plays: the player looks for it
// often enough that one back at any moment is heard within 2 s, and the
// file's sound is heard again within 2 s of a new server being up, without
// opening it again.
TEST_F(PlayerSound, FileSoundComesBackWithinTwoSecondsOfTheServer) {
  SoundServer& server = *SoundServerEnvironment::Current();
  Listen([&](ListeningRun& run) {
    const Clock::time_point opened = Open("long.264");
    RecordUntil(opened, 1.0);
    recorder_.Stop();
    const Clock::time_point killed = Clock::now();
    server.Kill();
    RunEvents(3000);
    std::string error;
    ASSERT_TRUE(server.StartAgain(&error, /*open=*/false)) << error;
    ASSERT_TRUE(run.RestartControl(&error)) << error;
    ASSERT_TRUE(recorder_.Start(&error)) << error;
    const Clock::time_point back = Clock::now();
    server.Open();
    run.Disturbed(killed, back, "killed the sound server and started it again");
    run.CheckLooks(killed, back, server.Looks(), kLookSeconds, "the player");
    RecordUntil(back, 3.0);
    const auto [from, slices] = HeardFrom(run, back);
    const auto heard =
        std::find_if(slices.begin(), slices.end(), [](const ToneSlice& s) { return ChunkOf(s, long_) >= 0; });
    const double after = heard == slices.end() ? 3.0 : Seconds(double(heard->start) - Position(back));
    run.CheckLate(back, Moment(heard == slices.end() ? double(recorder_.Count()) : double(heard->start)),
                  kHeardAgainSeconds,
                  heard == slices.end() ? "the file is not heard again"
                                        : "the file is heard again only " + std::to_string(after) + " s after the server");
    std::printf("file sound back %.3f s after the server\n", after);
  });
}

}  // namespace
