// The video window end to end: frame records from a fixture stream go in
// through PushFrame (as the receive thread delivers them) and come out as
// pictures; selection, grouping and placement talk to the owner by
// messages; the control bar pauses (even before the file's first frame is
// ready), closes and mutes a playing file; closing while frames arrive ends
// every thread promptly. Its live recording: video_window_recording_test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "background_job.h"
#include "controlbar/QV_cCtrlMenu.h"
#include "gop_stream_fixture.h"
#include "record/QV_c01_HeadInfo.h"
#include "shots.h"
#include "window/QV_c264Wnd.h"
#include "video_window_fixture.h"
#include "window/file_sound_gate.h"
#include "window_test_support.h"

namespace fs = std::filesystem;

TEST_F(ShownOwner, StreamDropsFramesBeforeTheFirstKeyFrameThenShowsPictures) {
  const auto units = Units("cif_ntsc.264");
  auto wnd = MakeStreamWindow(owner, true);
  wnd->show();
  // Joining mid-group: five P frames arrive before the stream's key frame.
  for (int i = 1; i <= 5; ++i) wnd->PushFrame(MakeGop(units[std::size_t(i)], false));
  EXPECT_EQ(wnd->GetStats().droppedBeforeKey, 5u);
  EXPECT_EQ(wnd->GetStats().queued, 0);

  for (auto& gop : MakeGops(units)) wnd->PushFrame(std::move(gop));
  ASSERT_TRUE(WaitFor([&] { return wnd->GetStats().shown >= 20; }));
  ASSERT_TRUE(WaitFor([&] { return LitShare(wnd->grab().toImage()) > 0.5; }));
  EXPECT_EQ(wnd->GetStats().droppedBeforeKey, 5u);
  EXPECT_EQ(wnd->GetStats().droppedByBound, 0u);
}

TEST_F(ShownOwner, SnapshotIsTakenWithTheNextDrawnKeyFrame) {
  const auto units = Units("d1_ntsc.264");
  auto wnd = MakeStreamWindow(owner, true);
  RecordingOwner page;
  wnd->OnMessage(UM_SNAPSHOT, AsWParam(static_cast<MessageWindow*>(&page)), 1);

  // Hidden: frames are decoded but nothing is drawn, so no snapshot yet.
  for (auto& gop : MakeGops(units)) wnd->PushFrame(std::move(gop));
  ASSERT_TRUE(WaitFor([&] { return wnd->GetStats().decoded >= 20; }));
  RunEvents(50);
  EXPECT_TRUE(page.Of(UM_SNAPSHOT).empty());

  wnd->show();
  for (auto& gop : MakeGops(units)) wnd->PushFrame(std::move(gop));
  ASSERT_TRUE(WaitFor([&] { return !page.Of(UM_SNAPSHOT).empty(); }));
  const Message reply = page.Of(UM_SNAPSHOT).front();
  const QImage* snapshot = FromParam<QImage>(reply.wParam);
  ASSERT_EQ(snapshot, wnd->GetSnapshot());
  EXPECT_EQ(snapshot->size(), QSize(353, 238));
  EXPECT_GT(LitShare(*snapshot), 0.5);

  // A stop request drops the picture the page may still point at.
  wnd->OnMessage(UM_SNAPSHOT, 0, 0);
  EXPECT_TRUE(wnd->GetSnapshot()->isNull());
}

// A playback window out of view when its recording ends (the grid hides the
// windows it scrolls past): its frames were decoded, not drawn. Scrolled back
// it shows the last picture, as the windows in view do, though no frame
// comes any more; hidden and shown again, it still does.
TEST_F(ShownOwner, AWindowShownAfterItsStreamEndedShowsTheLastPicture) {
  const auto units = Units("cif_ntsc.264");
  ASSERT_GT(units.size(), 30u);
  auto playback = MakeStreamWindow(owner, false);
  playback->show();
  playback->hide();
  auto gops = MakeGops(std::vector<AccessUnit>(units.begin(), units.begin() + 30));
  for (auto& gop : gops) playback->PushFrame(std::move(gop));
  // Played to its end: nothing more is decoded (the last few frames stay
  // queued as the pacing's reserve, in view or not).
  std::uint64_t decoded = 0;
  for (int second = 0; second < 30; ++second) {
    RunEvents(1000);
    const std::uint64_t now = playback->GetStats().decoded;
    if (now > 0 && now == decoded) break;
    decoded = now;
  }
  ASSERT_GT(decoded, 0u);
  EXPECT_EQ(playback->GetStats().shown, 0u);
  EXPECT_TRUE(playback->ShownImage().isNull());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    playback->show();
    EXPECT_TRUE(WaitFor([&] { return LitShare(playback->grab().toImage()) > 0.5; }));
    if (round == 1) SaveShot(playback->grab().toImage(), "playback_window_shown_after_its_end");
    playback->hide();
  }
  EXPECT_EQ(playback->GetStats().decoded, decoded) << "no frame came";
  EXPECT_EQ(playback->GetStats().shown, 0u) << "the last picture drawn, no frame played";
}

// A playback picture carries its recorded time at its bottom left (a live
// one does not); a window whose playback has ended says so over its last
// picture.
TEST_F(ShownOwner, APlaybackPictureShowsItsRecordedTimeAndItsEnd) {
  const auto units = Units("cif_ntsc.264");
  auto live = MakeStreamWindow(owner, true);
  auto playback = MakeStreamWindow(owner, false);
  playback->move(0, 250);
  for (QV_c264Wnd* wnd : {live.get(), playback.get()}) {
    wnd->show();
    for (auto& gop : MakeGops(units)) {
      gop->recorded = 1709631007;  // 10:30:07 on 5 March 2024, UTC
      wnd->PushFrame(std::move(gop));
    }
  }
  ASSERT_TRUE(WaitFor([&] { return live->GetStats().shown >= 10 && playback->GetStats().shown >= 10; }));
  // White pixels where the time goes: the stream itself has none there.
  const auto whiteInTimeCorner = [](const QImage& shot) {
    int white = 0;
    for (int y = shot.height() - 25; y < shot.height() - 3; ++y)
      for (int x = 3; x < 180; ++x) white += shot.pixelColor(x, y) == QColor(Qt::white);
    return white;
  };
  EXPECT_EQ(whiteInTimeCorner(live->grab().toImage()), 0);
  EXPECT_GT(whiteInTimeCorner(playback->grab().toImage()), 100);

  // The stream played as far as it goes (its last frames wait for more),
  // so the end's band is laid over the picture grabbed here, not over a
  // later one: a busy machine may still be playing on at this point.
  for (std::uint64_t shown = ~0ull; shown != playback->GetStats().shown;) {
    shown = playback->GetStats().shown;
    RunEvents(300);
  }
  const QImage playing = playback->grab().toImage();
  EXPECT_FALSE(playback->PlaybackEnded());
  playback->SetPlaybackEnded();
  live->SetPlaybackEnded();  // a live stream never ends that way
  EXPECT_FALSE(live->PlaybackEnded());
  RunEvents(50);
  const QImage ended = playback->grab().toImage();
  const QPoint middleLeft(10, ended.height() / 2);
  EXPECT_LT(qGray(ended.pixel(middleLeft)), qGray(playing.pixel(middleLeft)) * 2 / 3) << "the band darkens the picture";
  SaveShot(ended, "playback_window_ended");
}

TEST_F(ShownOwner, ClickSelectsAndCtrlClickGroupsThroughTheOwner) {
  auto wnd = MakeStreamWindow(owner, true);
  wnd->show();

  Click(wnd.get());
  EXPECT_TRUE(wnd->IsSelected());
  ASSERT_EQ(owner.Of(UM_VIDEO_SELECT).size(), 1u);
  EXPECT_EQ(owner.Of(UM_VIDEO_SELECT)[0].wParam, AsWParam(AsMsg(wnd.get())));

  // Ctrl-click on the selected window: deselect (select 0), then toggle it in the group.
  owner.Clear();
  Click(wnd.get(), Qt::ControlModifier);
  EXPECT_FALSE(wnd->IsSelected());
  const auto posted = owner.Messages();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].msg, UINT(UM_VIDEO_SELECT));
  EXPECT_EQ(posted[0].wParam, 0u);
  EXPECT_EQ(posted[1].msg, UINT(UM_VIDEO_GROUP_TOGGLE));
  EXPECT_EQ(posted[1].wParam, AsWParam(AsMsg(wnd.get())));

  // The owner's unselect clears it; a window in the group viewer ignores clicks.
  Click(wnd.get());
  wnd->OnMessage(UM_VIDEO_UNSELECT, 0, 0);
  EXPECT_FALSE(wnd->IsSelected());
  owner.Clear();
  wnd->SetInGroup(1);
  Click(wnd.get());
  EXPECT_TRUE(owner.Messages().empty());
}

TEST_F(ShownOwner, ContextMenuAndReturnFollowThePlacement) {
  using P = QV_c264Wnd::Placement;
  auto wnd = MakeStreamWindow(owner, true);
  wnd->show();
  const std::vector<int> dialogAndMax = {QV_c264Wnd::kCmdShowDialog, QV_c264Wnd::kCmdShowMaximized};
  EXPECT_EQ(wnd->ContextMenuItems(), dialogAndMax);
  wnd->OnMessage(UM_VIDEO_GROUP_NUMBER, 3, 0);
  EXPECT_EQ(wnd->ContextMenuItems(), std::vector<int>{QV_c264Wnd::kCmdShowMaximized});
  wnd->OnMessage(UM_VIDEO_GROUP_NUMBER, 0, 0);

  // "Show Dialog...": a captioned pop-up; "Return Viewer" gives it back to its cell.
  wnd->OnCommand(QV_c264Wnd::kCmdShowDialog);
  EXPECT_EQ(wnd->GetPlacement(), P::kPopup);
  EXPECT_TRUE(wnd->isWindow());
  EXPECT_EQ(wnd->windowTitle(), wnd->GetTitle());
  EXPECT_EQ(wnd->ContextMenuItems(), (std::vector<int>{QV_c264Wnd::kCmdReturnViewer, 0, QV_c264Wnd::kCmdShowMaximized}));
  owner.Clear();
  wnd->OnCommand(QV_c264Wnd::kCmdReturnViewer);
  EXPECT_EQ(wnd->GetPlacement(), P::kChild);
  EXPECT_EQ(wnd->parentWidget(), &owner);
  ASSERT_EQ(owner.Of(UM_RETURN_WINDOW).size(), 1u);
  EXPECT_EQ(owner.Of(UM_RETURN_WINDOW)[0].wParam, AsWParam(AsMsg(wnd.get())));

  // "Show Maximized": the owner may show its Ctrl group instead.
  owner.showGroupAnswer = 1;
  wnd->OnCommand(QV_c264Wnd::kCmdShowMaximized);
  EXPECT_EQ(wnd->GetPlacement(), P::kChild);
  owner.showGroupAnswer = 0;
  wnd->OnCommand(QV_c264Wnd::kCmdShowMaximized);
  EXPECT_EQ(wnd->GetPlacement(), P::kMaximized);
  EXPECT_EQ(wnd->ContextMenuItems(), std::vector<int>{QV_c264Wnd::kCmdReturnViewer});
  wnd->OnCommand(QV_c264Wnd::kCmdReturnViewer);
  EXPECT_EQ(wnd->GetPlacement(), P::kChild);

  // In the group viewer "Return Viewer" asks the owner to close the group view.
  wnd->SetInGroup(1);
  EXPECT_EQ(wnd->ContextMenuItems(), std::vector<int>{QV_c264Wnd::kCmdReturnViewer});
  owner.Clear();
  wnd->OnCommand(QV_c264Wnd::kCmdReturnViewer);
  ASSERT_EQ(owner.Of(UM_SHOW_GROUP).size(), 1u);
  EXPECT_EQ(owner.Of(UM_SHOW_GROUP)[0].wParam, 1u);
  EXPECT_EQ(wnd->GetInGroup(), 0);

  // A local-file window has no menu; popped out and returned, it goes back
  // where it was (no grid places it).
  QV_c264Wnd file(&owner);
  file.InitWnd(0);
  EXPECT_TRUE(file.ContextMenuItems().empty());
  file.setGeometry(10, 20, 300, 200);
  file.show();
  file.OnCommand(QV_c264Wnd::kCmdShowDialog);
  EXPECT_EQ(file.GetPlacement(), P::kPopup);
  file.OnCommand(QV_c264Wnd::kCmdReturnViewer);
  EXPECT_EQ(file.GetPlacement(), P::kChild);
  EXPECT_EQ(file.parentWidget(), &owner);
  EXPECT_EQ(file.geometry(), QRect(10, 20, 300, 200));
  EXPECT_TRUE(file.isVisible());
}

TEST_F(ShownOwner, ClosingWhileFramesArriveEndsPromptly) {
  const auto units = Units("d1_ntsc.264");
  auto* wnd = MakeStreamWindow(owner, true).release();
  wnd->show();
  RecordingOwner page;
  wnd->OnMessage(UM_SNAPSHOT, AsWParam(static_cast<MessageWindow*>(&page)), 1);

  // The site's window slot: cleared under its lock before the window goes.
  std::mutex slotLock;
  QV_IFrameSink* slot = wnd;
  std::atomic<int> pushed{0};
  std::thread feeder([&] {
    for (;;) {
      for (const AccessUnit& unit : units) {
        GopPtr gop = MakeGop(unit, IsKeyUnit(unit), {0, false, 1024});
        std::lock_guard lock(slotLock);
        if (!slot) return;
        slot->PushFrame(std::move(gop));
        ++pushed;
      }
    }
  });
  const bool showing = WaitFor([&] { return wnd->GetStats().shown >= 10; });

  const auto start = std::chrono::steady_clock::now();
  wnd->DestroyWindow();  // frames still arriving
  WaitForWorkApart();    // its threads have ended
  const auto took = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard lock(slotLock);
    slot = nullptr;
  }
  feeder.join();
  delete wnd;
  RunEvents(20);  // posted repaints and snapshots of the gone window are dropped
  EXPECT_TRUE(showing);  // a flooded window still shows pictures
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_GT(pushed.load(), 0);
}

// ---- local file playback ------------------------------------------------------------

class FilePlayback : public ShownOwner {
 protected:
  void SetUp() override {
    ShownOwner::SetUp();
    ASSERT_TRUE(dir.isValid());
    // A short recording (a loop takes a third of a second), every frame with sound.
    file = fs::path(dir.path().toStdString()) / "short.264";
    const auto units = Units("cif_ntsc.264");
    QV_c01_HeadInfo writer(UniqueFd(::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)), file);
    for (std::size_t i = 0; i < 10; ++i) ASSERT_TRUE(writer.AddData(*MakeGop(units[i], IsKeyUnit(units[i]), {0, false, 1024})).ok());
    ASSERT_TRUE(writer.Close().ok());
  }
  // The backup player's set-up order; the window plays once the loader has
  // indexed the first frame (UM_FILE_READY, still queued when this returns).
  void Open(QV_c264Wnd& player) {
    player.InitWnd(0);
    player.InitEnvironment(0, ProgramFolder());
    player.SetFileName(QString::fromStdString(file.string()));
    player.setGeometry(0, 0, 400, 300);
    player.show();
  }
  // A button of the player's control bar, as the operator presses it.
  static void Press(QV_c264Wnd& player, int command, int state = 2) {
    player.GetCtrlMenu()->OnMessage(UM_CTRL_MENU, WPARAM(command), LPARAM(state));
  }
  QTemporaryDir dir;
  fs::path file;
};

TEST_F(FilePlayback, PauseBeforeTheFirstFrameIsReadyHoldsUntilPlay) {
  QV_c264Wnd player(&owner);
  Open(player);
  Press(player, QV_cCtrlMenu::kPause);
  RunEvents(300);
  EXPECT_EQ(player.GetStats().decoded, 0u);
  EXPECT_EQ(player.GetCurrentFrame(), 0);

  Press(player, QV_cCtrlMenu::kPlay);
  EXPECT_TRUE(WaitFor([&] { return player.GetStats().decoded >= 3; }));
}

TEST_F(FilePlayback, CloseWhilePausedResumesAndAsksTheViewToClose) {
  QV_c264Wnd player(&owner);
  Open(player);
  ASSERT_TRUE(WaitFor([&] { return player.GetStats().decoded >= 3; }));
  Press(player, QV_cCtrlMenu::kPause);
  RunEvents(100);
  const auto paused = player.GetStats().decoded;
  RunEvents(200);
  ASSERT_EQ(player.GetStats().decoded, paused);

  owner.Clear();
  Press(player, QV_cCtrlMenu::kClose);
  EXPECT_TRUE(WaitFor([&] { return owner.Of(UM_CLOSE_VIDEO).size() == 1; }));
  EXPECT_TRUE(WaitFor([&] { return player.GetStats().decoded > paused; }));
}

// The play thread restarts the sound at a loop or seek; a pause pressed just
// as it decides to can be applied before the restart lands. Which thread gets
// there first can't be forced through the window (a paused play thread holds
// before its next restart), so the order is played out on the gate itself.
TEST(FileSoundGate, ARestartAfterAPauseLeavesTheSoundStoppedUntilPlay) {
  QV_cWaveWnd wave;
  wave.Init(nullptr);
  FileSoundGate gate;
  gate.Play(&wave);
  ASSERT_TRUE(wave.Player()->IsPlaying());
  gate.Restart(&wave);  // a loop while playing: the sound goes on afresh
  EXPECT_TRUE(wave.Player()->IsPlaying());

  gate.Pause(&wave);
  gate.Restart(&wave);  // the loop or seek that lands after the pause
  EXPECT_FALSE(wave.Player()->IsPlaying());

  gate.Play(&wave);
  EXPECT_TRUE(wave.Player()->IsPlaying());
  EXPECT_TRUE(wave.IsFileMode());

  gate.Pause(&wave);
  gate.EndPause();  // closing: no sound now, the next loop brings it back
  EXPECT_FALSE(wave.Player()->IsPlaying());
  gate.Restart(&wave);
  EXPECT_TRUE(wave.Player()->IsPlaying());
}

// Each frame's sound is handed over once, ahead of its picture; after a
// restart (loop, seek, play after pause) and an unmute again from the frame
// on show (the first chunk from there on covers it), and not at all while
// paused.
TEST(FileSoundGate, HandsEachFrameOverOnceAndAfterARestartFromTheFrameOnShow) {
  QV_cWaveWnd wave;
  wave.Init(nullptr);
  FileSoundGate gate;
  std::vector<int> passed;
  const auto read = [](int f, std::vector<std::uint8_t>& out) {  // even frames carry sound
    out.assign(1, std::uint8_t(f));
    return f % 2 == 0;
  };
  const auto pass = [&](int, const std::uint8_t* bytes, int) { passed.push_back(bytes[0]); };
  gate.Play(&wave);
  gate.HandOver(0, 4, read, pass);
  gate.HandOver(1, 5, read, pass);
  gate.HandOver(2, 8, read, pass);
  gate.Restart(&wave);  // a loop
  gate.HandOver(0, 4, read, pass);
  gate.Pause(&wave);
  gate.HandOver(1, 5, read, pass);
  gate.Play(&wave);
  gate.HandOver(3, 7, read, pass);
  gate.SetMute(&wave, 1);
  gate.SetMute(&wave, 0);
  gate.HandOver(6, 10, read, pass);
  EXPECT_EQ(passed, (std::vector<int>{0, 2, 4, 6, 8, 0, 2, 4, 4, 6, 6, 8, 10}));
}

// The picture waits for each start of its sound once sound was handed over
// for it (nothing to wait for before), and once it is heard, for as long as
// it was late; a restart, pause or mute begins a new start, whatever the
// sound reported before it.
TEST(FileSoundGate, ThePictureWaitsOnceForEachStartOfItsSound) {
  using std::chrono::milliseconds;
  FileSoundGate gate;
  std::optional<milliseconds> late;  // what the sound reports
  const auto handOver = [&] {
    gate.HandOver(0, 0, [](int, std::vector<std::uint8_t>& out) { return out.assign(1, 1), true; },
                  [](int, const std::uint8_t*, int) {});
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::optional<int> late, hold;  // ms
  };
  const Step steps[] = {
      {"nothing handed over yet", [] {}, {}, 0},
      {"handed over, not heard yet", handOver, {}, {}},
      {"heard 180 ms late", [] {}, 180, 180},
      {"asked again", [] {}, 180, 0},
      {"a loop, not handed over yet", [&] { gate.Restart(nullptr); }, 180, 0},
      {"handed over after the loop", handOver, {}, {}},
      {"heard on time", [] {}, 0, 0},
      {"a pause, play, a hand-over, heard", [&] { gate.Pause(nullptr), gate.Play(nullptr), handOver(); }, 90, 90},
      {"a mute: nothing to come", [&] { gate.SetMute(nullptr, 1), handOver(); }, 0, 0},
  };
  for (const Step& step : steps) {
    step.act();
    late = step.late ? std::optional(milliseconds(*step.late)) : std::nullopt;
    const auto hold = gate.PictureHold([&] { return late; }, std::chrono::hours(1));
    ASSERT_EQ(hold.has_value(), step.hold.has_value()) << step.what;
    if (hold) {
      EXPECT_EQ(*hold, milliseconds(*step.hold)) << step.what;
    }
  }
  // A start that does not come keeps the picture waiting only so long; it is
  // waited for still when it comes.
  gate.SetMute(nullptr, 0);
  handOver();
  EXPECT_EQ(gate.PictureHold([] { return std::nullopt; }, milliseconds(0)), milliseconds(0));
  EXPECT_EQ(gate.PictureHold([] { return milliseconds(40); }, milliseconds(0)), milliseconds(40));
}

// Frames are read outside the gate's lock: a pause pressed while a slow disk
// reads is carried out at once, and what was read for the stopped sound is
// dropped.
TEST(FileSoundGate, APauseDuringASlowReadIsNotHeldUpAndDropsWhatWasRead) {
  FileSoundGate gate;
  gate.Play(nullptr);
  std::thread operatorPause;
  bool pausedDuringRead = false;
  const auto read = [&](int f, std::vector<std::uint8_t>& out) {
    if (!operatorPause.joinable()) {
      std::promise<void> done;
      auto paused = done.get_future();
      operatorPause = std::thread([&gate, done = std::move(done)]() mutable {
        gate.Pause(nullptr);
        done.set_value();
      });
      pausedDuringRead = paused.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    out.assign(1, std::uint8_t(f));
    return true;
  };
  std::vector<int> passed;
  gate.HandOver(0, 4, read, [&](int, const std::uint8_t* bytes, int) { passed.push_back(bytes[0]); });
  operatorPause.join();
  EXPECT_TRUE(pausedDuringRead);
  EXPECT_TRUE(passed.empty());
}

TEST_F(FilePlayback, MuteTogglesWhileTheFileLoopsAndStaysMuted) {
  QV_cWaveWnd wave(&owner);  // outlives the player's play thread
  QV_c264Wnd player(&owner);
  Open(player);
  player.SetWaveWnd(&wave);
  int mute = 0;  // the backup player's flag
  wave.Init(&mute);
  wave.SetFile();
  ASSERT_TRUE(WaitFor([&] { return player.GetStats().decoded >= 12; }));  // looped once

  // The play thread restarts the sound at every loop while the operator
  // mutes and unmutes.
  for (int i = 0; i < 40; ++i) {
    Press(player, QV_cCtrlMenu::kMute, i % 2 == 0 ? 0 : 2);
    RunEvents(5);
  }
  Press(player, QV_cCtrlMenu::kMute, 0);
  EXPECT_EQ(mute, 1);
  // Two more loops: no restart brings the sound back while muted.
  const auto until = player.GetStats().decoded + 20;
  bool heard = false;
  ASSERT_TRUE(WaitFor([&] {
    heard = heard || wave.Player()->IsPlaying();
    return player.GetStats().decoded >= until;
  }));
  EXPECT_FALSE(heard);

  Press(player, QV_cCtrlMenu::kMute, 2);
  EXPECT_EQ(mute, 0);
  EXPECT_TRUE(WaitFor([&] { return wave.Player()->IsPlaying(); }));
  player.SetWaveWnd(nullptr);
}
