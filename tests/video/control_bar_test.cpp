// The local-playback control bar: button modes and what the video window is
// told, the mute toggle, the volume drag, the time text, and where seeks land.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "QV_cUserInfo.h"
#include "controlbar/QV_cCtrlMenu.h"
#include "controlbar/bar_time_text.h"
#include "window/file_seek.h"
#include "window_test_support.h"

namespace {

// Sends a synthetic left-button mouse event to the widget at a local point, with the global
// position mapped from it. A release holds no buttons; a press or move holds the left button, so a
// move between press and release acts as a drag.
void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void Press(QWidget* w, QPoint at = {5, 5}) { Mouse(w, QEvent::MouseButtonPress, at); }
void Release(QWidget* w, QPoint at = {5, 5}) { Mouse(w, QEvent::MouseButtonRelease, at); }

// SetUp sets playing mode and the slider flag before OnInitDialog, then attaches the recording
// owner, so every message the bar sends is captured for the tests.
class Bar : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.SetMode(QV_cCtrlMenu::kPlaying);
    bar.SetSliderFlag(1);
    bar.OnInitDialog();
    bar.SetOwner(&owner);
    bar.resize(500, QV_cCtrlMenu::kHeight);
    bar.show();
  }
  // (command, state) pairs the video window was sent.
  std::vector<std::pair<int, int>> Functions() {
    std::vector<std::pair<int, int>> out;
    // Keeps each UM_PLAYER_FUNCTION message as (wParam, lParam) in the order it arrived;
    // owner.Clear() empties this record between cases.
    for (const Message& m : owner.Of(UM_PLAYER_FUNCTION)) out.emplace_back(int(m.wParam), int(m.lParam));
    return out;
  }
  RecordingOwner owner;
  QV_cCtrlMenu bar;
};

}  // namespace

TEST_F(Bar, ButtonsSwitchTheModeAndTellTheWindow) {
  struct Look {
    int command;
    int mode;
    bool playPressed, pausePressed;
    bool pauseEnabled, sliderEnabled, stepEnabled;
  };
  // Each row is a button clicked and the look that must follow. Pause gives paused mode with only
  // pause pressed and the slider and step buttons disabled; close gives stopped mode with every
  // checked control disabled.
  const Look looks[] = {
      {QV_cCtrlMenu::kPause, QV_cCtrlMenu::kPaused, false, true, true, false, false},
      {QV_cCtrlMenu::kPlay, QV_cCtrlMenu::kPlaying, true, false, true, true, true},
      {QV_cCtrlMenu::kClose, QV_cCtrlMenu::kStopped, false, false, false, false, false},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.command);
    owner.Clear();
    QV_cMoveButton* button = bar.Button(look.command);
    Press(button);
    Release(button);
    // Pending events are processed before the owner's record is read.
    RunEvents(20);
    // One click sends exactly one function message: the clicked command with state 2.
    EXPECT_EQ(Functions(), (std::vector<std::pair<int, int>>{{look.command, 2}}));
    EXPECT_EQ(bar.GetMode(), look.mode);
    // (A button that is not pressed may show its hover face.)
    auto pressed = [&](int command) { return bar.Button(command)->GetState() == QV_cMoveButton::kPressed; };
    EXPECT_EQ(pressed(QV_cCtrlMenu::kPlay), look.playPressed);
    EXPECT_EQ(pressed(QV_cCtrlMenu::kPause), look.pausePressed);
    EXPECT_FALSE(pressed(QV_cCtrlMenu::kClose));
    EXPECT_EQ(bar.Button(QV_cCtrlMenu::kPause)->isEnabled(), look.pauseEnabled);
    EXPECT_EQ(bar.Slider().isEnabled(), look.sliderEnabled);
    EXPECT_EQ(bar.Button(QV_cCtrlMenu::kBack)->isEnabled(), look.stepEnabled);
    EXPECT_EQ(bar.Button(QV_cCtrlMenu::kForward)->isEnabled(), look.stepEnabled);
  }
}

// Muting is split across two clicks. The first press sends (720, 0) and its release sends nothing.
// The second press sends nothing, and its release sends (720, 2) and returns the button to state
// 2.
TEST_F(Bar, MuteMutesOnThePressAndUnmutesOnTheRelease) {
  QV_cMoveButton* mute = bar.Button(QV_cCtrlMenu::kMute);
  ASSERT_EQ(mute->GetState(), 2);  // pressed = sound on
  Press(mute);
  RunEvents(20);
  EXPECT_EQ(Functions(), (std::vector<std::pair<int, int>>{{720, 0}}));
  Release(mute);
  RunEvents(20);
  EXPECT_EQ(Functions().size(), 1u);
  Press(mute);
  RunEvents(20);
  EXPECT_EQ(Functions().size(), 1u);
  Release(mute);
  RunEvents(20);
  EXPECT_EQ(Functions(), (std::vector<std::pair<int, int>>{{720, 0}, {720, 2}}));
  EXPECT_EQ(mute->GetState(), 2);
}

TEST_F(Bar, SliderReleaseAsksForASeek) {
  bar.SetRange(300);
  bar.Slider().setValue(45);
  Press(&bar.Slider(), {2, 10});
  // A press on the slider clears GetNotDrag. The release must then send a single UM_SEEK whose
  // wParam is the slider's value.
  EXPECT_EQ(bar.Slider().GetNotDrag(), 0);  // the window leaves the slider alone now
  bar.Slider().setValue(45);
  Release(&bar.Slider(), {2, 10});
  ASSERT_EQ(owner.Of(UM_SEEK).size(), 1u);
  EXPECT_EQ(owner.Of(UM_SEEK)[0].wParam, WPARAM(bar.Slider().value()));
}

// The volume is static shared state, so the test sets it to 50 and restores 50 at the end. In a
// 500-wide bar, x = cw - 35 reads as 100 and x = cw - 120 reads as 0. The release position also
// sets the volume.
TEST_F(Bar, DraggingTheVolumeSetsItFromTheKnobPosition) {
  const int cw = bar.width();
  QV_cUserInfo::SetVolumn(50);
  Press(&bar, {cw - 120 + 35 + 2, 9});  // on the knob
  Mouse(&bar, QEvent::MouseMove, {cw - 35, 9});
  EXPECT_EQ(QV_cUserInfo::GetVolumn(), 100);
  Release(&bar, {cw - 120, 9});
  EXPECT_EQ(QV_cUserInfo::GetVolumn(), 0);
  Mouse(&bar, QEvent::MouseMove, {cw - 35, 9});  // the drag has ended
  EXPECT_EQ(QV_cUserInfo::GetVolumn(), 0);
  // A press at y = 20 is below the volume bar. It starts no drag, so the later move changes
  // nothing.
  Press(&bar, {cw - 100, 20});  // below the bar: no drag
  Mouse(&bar, QEvent::MouseMove, {cw - 35, 9});
  EXPECT_EQ(QV_cUserInfo::GetVolumn(), 0);
  QV_cUserInfo::SetVolumn(50);
}

// Positions are frame counts read at the file's real rate, where one NTSC hour is 3595 x 30 =
// 107850 frames. 1797 frames already reads as a full minute. Rate codes 0 and 7 give empty text.
TEST(BarTimeText, FramesReadAsTimeAtTheFilesRealRate) {
  struct Case {
    int position, total, rate, pal;
    const char* text;
  };
  const Case cases[] = {
      {107850, 215700, 1, 0, "1:00:00/2:00:00"},  // NTSC 30 fps: the hour is 3595 x 30 frames
      {53910, 107850, 1, 0, "0:30:00/1:00:00"},
      {1797, 0, 1, 0, "0:01:00/0:00:00"},
      {89875, 1497, 1, 1, "1:00:00/0:01:00"},  // PAL 25 fps
      {450, 30, 3, 0, "0:01:00/0:00:04"},      // 7.5 fps
      {100, 100, 0, 0, ""},                    // no rate yet
      {100, 100, 7, 0, ""},                    // not a rate of the table
  };
  for (const Case& c : cases)
    EXPECT_EQ(BarTimeText(c.position, c.total, c.rate, c.pal).toStdString(), c.text)
        << c.position << " at rate " << c.rate;
}

TEST(FileSeek, TargetsLandOnGroupStartsOrRestartTheFile) {
  struct Case {
    const char* what;
    int target;
    int expected;
  };
  const int count = 1000;
  // A target equal to count means the file restarts. Any other target is a group start, such as
  // 30, 420 or 600 here. Back from 470 at 33 ms would reach frame 0, and that also restarts.
  const Case cases[] = {
      {"slider at 45", file_seek::FromSlider(45, count), 30},
      {"slider at 20 restarts", file_seek::FromSlider(20, count), count},
      {"back at 100, 33 ms: before the start", file_seek::Back(100, 33, count), count},
      {"back at 500, 33 ms", file_seek::Back(500, 33, count), 30},
      {"back to frame 0 restarts", file_seek::Back(470, 33, count), count},
      {"forward at 0, 33 ms", file_seek::Forward(0, 33, count), 420},
      {"forward past the end restarts", file_seek::Forward(900, 33, count), count},
      {"forward at PAL 40 ms", file_seek::Forward(100, 40, count), 600},
  };
  for (const Case& c : cases) EXPECT_EQ(c.target, c.expected) << c.what;
}
