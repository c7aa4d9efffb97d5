// The backup player's window, offscreen: a recording opened from the File
// menu plays with its sound window, pauses, plays on, seeks and closes from
// its control bar; a second recording replaces the first; the video window
// follows the view's size; "Convert to avi" is offered only while nothing
// plays; closing the main window closes the video and audio windows first.
#include "audio/QV_cWaveWnd.h"
#include "controlbar/QV_cCtrlMenu.h"
#include "qv_messages.h"
#include "recording_fixture.h"
#include "shots.h"
#include "shell/CMainFrame.h"
#include "shell/CQV_RewindView.h"
#include "ui_thread.h"
#include "wait_for.h"
#include "window/QV_c264Wnd.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The windows have no meta-object of their own, so qobject_cast can't tell them apart.
template <typename Window>
int ChildrenOf(const QObject* parent) {
  int n = 0;
  for (const QObject* child : parent->children()) n += dynamic_cast<const Window*>(child) ? 1 : 0;
  return n;
}

class StubView : public CQV_RewindView {
 public:
  QString file;
  int conversions = 0;
  QStringList errors;

 protected:
  QString ChooseFile() override { return file; }
  void RunConversion() override { ++conversions; }
  void ShowError(const QString& text) override { errors << text; }
};

class PlayerShell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    const std::filesystem::path folder = dir_->path().toStdString();
    rec_fixture::MakeRecording(folder / "a.264", {.frames = 900});
    rec_fixture::MakeRecording(folder / "b.264", {.stream = "d1_ntsc.264", .frames = 120, .resolution = 0});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // The video window finds the decoder's sample stream in the program folder.
    qputenv("KARV_HOME", QByteArray(KARV_PROGRAM_DIR));
    view_ = new StubView;
    frame_ = std::make_unique<CMainFrame>(view_);
    frame_->show();
  }
  void TearDown() override {
    frame_.reset();
    qunsetenv("KARV_HOME");
  }

  static QString File(const char* name) { return dir_->filePath(name); }
  bool ConvertOffered() {
    emit frame_->FileMenu()->aboutToShow();
    return frame_->Action(CMainFrame::ID_CONVERT_AVI)->isEnabled();
  }
  void Open(const char* name) {
    view_->file = File(name);
    frame_->Action(CMainFrame::ID_FILE_OPEN)->trigger();
  }
  QV_c264Wnd* Video() const { return view_->GetVideo(); }
  void Function(int command) { SendTo(Video(), UM_PLAYER_FUNCTION, WPARAM(command), 0); }
  int Frame() const { return Video()->GetCurrentFrame(); }
  std::uint64_t Played() const { return Video()->GetStats().decoded; }

  static QTemporaryDir* dir_;
  StubView* view_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
};

QTemporaryDir* PlayerShell::dir_ = nullptr;

TEST_F(PlayerShell, OpensPlaysPausesSeeksAndCloses) {
  EXPECT_TRUE(ConvertOffered());
  EXPECT_EQ(frame_->windowTitle(), "Untitled - QV_Rewind");
  Open("a.264");
  ASSERT_NE(Video(), nullptr);
  EXPECT_EQ(frame_->windowTitle(), "a.264 - QV_Rewind");
  ASSERT_NE(view_->GetWave(), nullptr);
  EXPECT_TRUE(view_->GetWave()->IsFileMode());
  EXPECT_TRUE(view_->GetWave()->isHidden());
  EXPECT_FALSE(ConvertOffered());

  ASSERT_TRUE(WaitFor([&] { return !Video()->ShownImage().isNull() && Video()->GetCurrentFrame() > 5; }));
  EXPECT_EQ(Video()->GetFileFrameCount(), 900);

  // Checks count played frames, not the clock: a slow machine only takes longer.
  Function(QV_cCtrlMenu::kPause);
  const auto paused = Played();
  RunEvents(300);
  EXPECT_LE(Played(), paused + 1);  // at most the frame under way
  Function(QV_cCtrlMenu::kPlay);
  EXPECT_TRUE(WaitFor([&] { return Played() >= paused + 3; }));

  // Once two frames have started after the seek, it has been taken: play
  // goes on from frame 600.
  SendTo(Video(), UM_SEEK, 600, 0);
  const auto seekFrom = Played();
  std::uint64_t played = 0;
  int at = -1;
  ASSERT_TRUE(WaitFor([&] {
    const bool taken = Played() - seekFrom >= 2;
    at = Frame();
    played = Played() - seekFrom;
    return taken;
  }));
  EXPECT_GE(at, 600);
  EXPECT_LE(std::uint64_t(at), 600 + played);

  Function(QV_cCtrlMenu::kClose);  // the control bar's Close: the view gets UM_CLOSE_VIDEO
  ASSERT_TRUE(WaitFor([&] { return Video() == nullptr; }));
  EXPECT_EQ(view_->GetWave(), nullptr);
  EXPECT_TRUE(ConvertOffered());
  EXPECT_EQ(frame_->windowTitle(), "Untitled - QV_Rewind");
}

// "Convert to avi" is off while a recording plays; hovered in the open File
// menu, its tooltip says why. Back to idle, it is offered without one.
TEST_F(PlayerShell, ConvertToAviOffTellsWhyInItsTooltip) {
  const QString why = "Close the recording that plays first: recordings are converted while none plays.";
  QAction* convert = frame_->Action(CMainFrame::ID_CONVERT_AVI);
  QMenu* menu = frame_->FileMenu();
  const auto hoverTip = [&] {
    menu->popup(frame_->mapToGlobal(QPoint(10, 10)));
    RunEvents(50);
    const QPoint at = menu->actionGeometry(convert).center();
    QHelpEvent help(QEvent::ToolTip, at, menu->mapToGlobal(at));
    QApplication::sendEvent(menu, &help);
    RunEvents(50);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    return shown;
  };
  Open("b.264");
  EXPECT_FALSE(convert->isEnabled()) << "off as soon as the recording plays, before the menu opens";
  EXPECT_EQ(hoverTip(), why);
  SaveShot(menu->grab().toImage(), "player_file_menu_while_playing");
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) SaveShot(w->grab().toImage(), "player_convert_tooltip");
  menu->close();
  QToolTip::hideText();

  SendTo(view_, UM_CLOSE_VIDEO, 0, 0);
  EXPECT_TRUE(convert->isEnabled());
  EXPECT_TRUE(hoverTip().isEmpty());
  menu->close();
}

// Opening a FIFO would block the reader for good; it is refused and what
// plays keeps playing.
TEST_F(PlayerShell, FifoIsRefusedWithoutStoppingThePlayback) {
  Open("a.264");
  QPointer<QV_c264Wnd> playing = Video();
  const QString fifo = File("pipe.264");
  ASSERT_TRUE(QFile::exists(fifo) || ::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
  Open("pipe.264");
  ASSERT_EQ(view_->errors.size(), 1);
  EXPECT_TRUE(view_->errors[0].contains(fifo)) << view_->errors[0].toStdString();
  EXPECT_TRUE(view_->errors[0].contains("not a regular file"));
  EXPECT_FALSE(playing.isNull());
  EXPECT_EQ(Video(), playing.data());
}

TEST_F(PlayerShell, SecondRecordingReplacesTheFirst) {
  Open("a.264");
  QPointer<QV_c264Wnd> first = Video();
  ASSERT_TRUE(WaitFor([&] { return Video()->GetCurrentFrame() > 2; }));
  Open("b.264");
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(ChildrenOf<QV_c264Wnd>(view_), 1);
  EXPECT_EQ(ChildrenOf<QV_cWaveWnd>(view_), 1);
  ASSERT_TRUE(WaitFor([&] { return Video()->GetFileFrameCount() == 120 && !Video()->ShownImage().isNull(); }));
  EXPECT_EQ(Video()->ShownImage().size(), Video()->size());
}

TEST_F(PlayerShell, VideoWindowFollowsTheViewsSize) {
  Open("b.264");
  EXPECT_EQ(Video()->geometry(), view_->rect());
  frame_->resize(800, 600);
  ASSERT_TRUE(WaitFor([&] { return view_->width() > 700; }));
  EXPECT_EQ(Video()->geometry(), QRect(0, 0, view_->width() - 1, view_->height() - 1));
}

TEST_F(PlayerShell, ConvertRunsOnlyWhileNothingPlays) {
  Open("b.264");
  frame_->Action(CMainFrame::ID_CONVERT_AVI)->trigger();
  EXPECT_EQ(view_->conversions, 0);
  SendTo(view_, UM_CLOSE_VIDEO, 0, 0);
  frame_->Action(CMainFrame::ID_CONVERT_AVI)->trigger();
  EXPECT_EQ(view_->conversions, 1);
}

TEST_F(PlayerShell, ClosingTheMainWindowClosesVideoAndSoundFirst) {
  Open("a.264");
  QPointer<QV_c264Wnd> video = Video();
  ASSERT_TRUE(WaitFor([&] { return video->GetCurrentFrame() > 2; }));
  frame_->close();
  EXPECT_TRUE(video.isNull());
  EXPECT_EQ(view_->GetVideo(), nullptr);
  EXPECT_EQ(view_->GetWave(), nullptr);
  EXPECT_EQ(frame_->OnMessage(UM_PLAYBACK_STOPPED, 0, 0), 0);
}

}  // namespace
