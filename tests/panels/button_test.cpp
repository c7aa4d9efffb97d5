// The bitmap button: faces, what a press and a release broadcast by number,
// the toggle's gate and flag, the Setting-DVR request and the repeat timer,
// and a greyed button that takes no input.
#include <QCursor>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "qv_messages.h"
#include "shots.h"
#include "wait_for.h"

namespace {

// Every other window on the bus: keeps the numbers broadcast.
struct BusListener : QV_cRegedit {
  // The listener calls OnInitDialog when it is built, and it is built as a fixture member before
  // any test body runs. It is destroyed after the host widget, because members are destroyed in
  // reverse order of declaration.
  BusListener() { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == UM_BUTTON_RELEASED || w == WPARAM(msg)) heard.push_back({msg, w, l});
    return 0;
  }
  // Matches on the message number alone and ignores w and l. A press of UM_BTN_ZOOM_PLUS and a
  // release therefore count separately.
  int Count(UINT msg) const {
    int n = 0;
    for (const auto& h : heard) n += h.msg == msg ? 1 : 0;
    return n;
  }
  struct Heard {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Heard> heard;
};

// A parent window that counts what its button sends it.
struct CountingParent : QWidget, MessageWindow {
  // Counts only UM_BTN_SETTING_DVR. Every other message returns 0 and is not counted.
  LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override {
    if (msg == UM_BTN_SETTING_DVR) ++settingDvr;
    return 0;
  }
  int settingDvr = 0;
};

// Exposes whether m_Timer is running, so the tests can see the repeat and hover timer from outside
// the class.
struct TestButton : QV_cButton {
  using QV_cButton::QV_cButton;
  bool TimerRunning() const { return m_Timer.isActive(); }
};

QImage Face(int n) {
  return QImage(QString(KARV_PROGRAM_DIR) + QString::asprintf("/Icon/%03d.bmp", n))
      .convertToFormat(QImage::Format_RGB32);
}

// Converted to RGB32 like Face, so EXPECT_EQ compares pixels in the same format and not two
// different formats.
QImage Shown(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The tests treat kPlayImage as the disabled face, +1 as the normal face and +2 as the pressed or
// highlighted face.
constexpr int kPlayImage = 1;       // 001-003, 45 x 25
constexpr int kChannelImage = 200;  // 200 off, 201 on, 20 x 20
// (5, 5) lies inside both the 45 x 25 image buttons and the 20 x 20 toggles.
const QPoint kInside{5, 5};

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // KARV_HOME is set for each test and removed in TearDown, so it does not carry over into
    // unrelated tests.
    qputenv("KARV_HOME", QByteArray(KARV_PROGRAM_DIR));
    host.setGeometry(100, 100, 300, 200);
    host.show();
  }
  void TearDown() override { qunsetenv("KARV_HOME"); }

  // The 45 x 25 geometry matches the play bitmaps, so a grabbed face can equal a loaded bitmap.
  // The button is enabled in mode 1 with an empty gate.
  TestButton* ImageButton(int message, QWidget* parent = nullptr) {
    auto* b = new TestButton(parent ? parent : &host);
    b->setGeometry(10, 10, 45, 25);
    b->show();
    b->SetMessage(message);
    b->SetImageButton(kPlayImage);
    b->SetEnable(1, 1, nullptr);
    return b;
  }
  // Unlike ImageButton, the toggle is left without SetEnable. Each caller enables it, gates it or
  // greys it.
  TestButton* Toggle(int message, std::atomic<int>* flag, QWidget* parent) {
    auto* b = new TestButton(parent);
    b->setGeometry(10, 50, 20, 20);
    b->show();
    b->SetMessage(message);
    b->SetImageButton(kChannelImage);
    b->SetButtonText(" ");
    b->SetBOOL(flag);
    return b;
  }

  QWidget host;
  BusListener bus;
};

TEST_F(ButtonTest, FacesFollowPressReleaseHoverAndDisable) {
  ASSERT_FALSE(Face(kPlayImage).isNull()) << "generated bitmaps missing";
  TestButton* b = ImageButton(UM_BTN_START);
  QImage faces[4];
  faces[0] = Shown(b);
  EXPECT_EQ(faces[0], Face(kPlayImage + 1)) << "normal";

  QTest::mousePress(b, Qt::LeftButton, {}, kInside);
  faces[1] = Shown(b);
  EXPECT_EQ(faces[1], Face(kPlayImage + 2)) << "pressed";
  QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
  EXPECT_EQ(Shown(b), Face(kPlayImage + 1)) << "released";

  // Hover: highlighted while the cursor is over it, normal once it has left.
  b->SetScroll(1);
  // The real cursor is moved as well as the synthetic event, because the highlight is later
  // cleared by moving only the cursor.
  QCursor::setPos(b->mapToGlobal(QPoint(20, 12)));
  QTest::mouseMove(b, QPoint(20, 12));
  faces[2] = Shown(b);
  EXPECT_EQ(faces[2], Face(kPlayImage + 2)) << "highlighted";
  // The highlight starts the timer. After the cursor moves to the button's corner with no mouse
  // event, the timer stops and the normal face returns, so leaving is detected while the timer
  // runs.
  ASSERT_TRUE(WaitFor([&] { return b->TimerRunning(); }));
  QCursor::setPos(b->mapToGlobal(QPoint(0, 0)));  // on the edge counts as outside
  ASSERT_TRUE(WaitFor([&] { return !b->TimerRunning(); }));
  EXPECT_EQ(Shown(b), Face(kPlayImage + 1)) << "left";

  b->SetEnable(0, 1, nullptr);
  faces[3] = Shown(b);
  EXPECT_EQ(faces[3], Face(kPlayImage)) << "disabled";

  // Four 50-pixel cells hold the 45-pixel faces, leaving a 5-pixel dark gap between them. Scaling
  // by 3 gives a 600 x 75 image.
  QImage strip(4 * 50, 25, QImage::Format_RGB32);
  strip.fill(Qt::darkGray);
  QPainter painter(&strip);
  for (int i = 0; i < 4; ++i) painter.drawImage(i * 50, 0, faces[i]);
  painter.end();
  SaveShot(strip.scaled(strip.size() * 3), "button_faces_normal_pressed_hover_disabled");
}

TEST_F(ButtonTest, PressAndReleaseByNumber) {
  struct Case {
    int number;
    bool broadcastOnPress;
    bool broadcastOnRelease;
    int faceHeld;
    int faceAfter;
    bool repeats;
  };
  // Read a row as: number, broadcast on press, broadcast on release, face while held, face after
  // release, timer running while held. For UM_BTN_PAGE_UP that is a broadcast on press, a running
  // timer and no release broadcast.
  const Case cases[] = {
      {0, false, true, 2, 1, false},  // the pad's centre: stops the camera on release
      {UM_BTN_START, true, true, 2, 1, false},
      {7960, true, true, 1, 1, false},  // the owner keeps the face
      {UM_BTN_PAGE_UP, true, false, 2, 1, true},
      {UM_BTN_SETTING_DVR, false, false, 2, 1, true},
      {UM_BTN_USER_ACCOUNT, true, false, 1, 1, false},
      {8102, true, true, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // The listener lives for the whole test, so each case clears what the case before it heard.
    bus.heard.clear();
    TestButton* b = ImageButton(c.number);
    QTest::mousePress(b, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(b->GetState(), c.faceHeld);
    EXPECT_EQ(b->TimerRunning(), c.repeats);
    // ASSERT rather than EXPECT, so heard[0] below is read only when exactly one message arrived.
    ASSERT_EQ(bus.heard.size(), c.broadcastOnPress ? 1u : 0u);
    if (c.broadcastOnPress) {
      EXPECT_EQ(bus.heard[0].msg, UINT(c.number));
      EXPECT_EQ(bus.heard[0].w, WPARAM(c.number));
      EXPECT_EQ(bus.heard[0].l, 0);
    }
    QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(b->GetState(), c.faceAfter);
    EXPECT_EQ(bus.Count(UM_BUTTON_RELEASED), c.broadcastOnRelease ? 1 : 0);
    delete b;
  }
}

TEST_F(ButtonTest, DisabledWhileHeldShowsDisabledFaceAndStillReleases) {
  TestButton* b = ImageButton(UM_BTN_ZOOM_PLUS);
  QTest::mousePress(b, Qt::LeftButton, {}, kInside);
  b->SetEnable(0, 1, nullptr);
  QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
  // State 0 is the disabled face, even though the press began while the button was enabled.
  EXPECT_EQ(b->GetState(), 0);
  EXPECT_EQ(Shown(b), Face(kPlayImage));
  EXPECT_EQ(bus.Count(UM_BUTTON_RELEASED), 1);

  // Still greyed: the next click is not the button's.
  QTest::mouseClick(b, Qt::LeftButton, {}, kInside);
  EXPECT_EQ(bus.Count(UM_BUTTON_RELEASED), 1);
  // The single UM_BTN_ZOOM_PLUS is the one from the first press. The greyed click adds nothing.
  EXPECT_EQ(bus.Count(UM_BTN_ZOOM_PLUS), 1);
}

TEST_F(ButtonTest, ToggleActsOnlyWhenItsGateAllows) {
  struct Case {
    int mode;
    bool gated;
    int status;
    int playback;
    bool acts;
  };
  // Mode 1 gates on GetStatus: statuses 2 and 12 act, 4 and 14 do not. Mode 2 gates on
  // GetPlayBack: a playback of 0 acts and 1 does not.
  const Case cases[] = {
      {1, false, 0, 0, true},  // no gate
      {1, true, 2, 0, true},   {1, true, 12, 0, true}, {1, true, 4, 0, false},
      {1, true, 14, 0, false}, {2, true, 4, 0, true},  {2, true, 4, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " status " << c.status << " playback " << c.playback);
    bus.heard.clear();
    QV_cUserInfo site(nullptr, 1);
    site.m_nStatus = c.status;
    site.m_bPlayBack = c.playback;
    TestButton* b = Toggle(UM_BTN_CHANNEL_01, &site.m_bLive[0], &host);
    QV_cButton::Gate gate;
    // When the case is not gated, gate stays empty.
    if (c.gated && c.mode == 2) gate = [&site] { return site.GetPlayBack(); };
    if (c.gated && c.mode == 1) gate = [&site] { return site.GetStatus(); };
    b->SetEnable(1, c.mode, gate);
    EXPECT_EQ(Shown(b), Face(kChannelImage + 1)) << "flag set: the on face";

    QTest::mouseClick(b, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(bus.Count(UM_BTN_CHANNEL_01), c.acts ? 1 : 0);
    // Acting flips the flag from 1 to 0. A refused click leaves it at 1.
    EXPECT_EQ(site.m_bLive[0].load(), c.acts ? 0 : 1);
    EXPECT_EQ(bus.Count(UM_BUTTON_RELEASED), 0) << "a toggle broadcasts no release";
    EXPECT_EQ(Shown(b), Face(kChannelImage + (c.acts ? 0 : 1)));
    // The button is detached from the site's flag and greyed before both go out of scope at the
    // end of the iteration.
    b->SetBOOL(nullptr);
    b->SetEnable(0, 1, nullptr);
    delete b;
  }
}

TEST_F(ButtonTest, OnlyTheVisibleToggleOfANumberFlips) {
  QWidget hiddenPanel(&host);
  hiddenPanel.hide();
  std::atomic<int> shown{1}, hidden{1};
  TestButton* visible = Toggle(UM_BTN_CHANNEL_05, &shown, &host);
  // The second toggle is not kept. It belongs to hiddenPanel and is deleted with it.
  Toggle(UM_BTN_CHANNEL_05, &hidden, &hiddenPanel);
  visible->SetEnable(1, 1, nullptr);

  QTest::mouseClick(visible, Qt::LeftButton, {}, kInside);
  EXPECT_EQ(shown.load(), 0);
  EXPECT_EQ(hidden.load(), 1);
  QTest::mouseClick(visible, Qt::LeftButton, {}, kInside);
  // The second click flips 0 back to 1, so each click flips the flag exactly once.
  EXPECT_EQ(shown.load(), 1) << "flipped once per press";

  visible->SetBOOL(nullptr);
  EXPECT_EQ(Shown(visible), Face(kChannelImage)) << "without a flag: the off face";
}

// One press, one request, sent by the first tick: a click shorter than a tick
// still sends it; holding the button or resting the cursor on it after the
// release sends nothing more, and neither does a hover highlight.
TEST_F(ButtonTest, SettingDvrSendsOneRequestPerPressAndNothingAfterTheRelease) {
  CountingParent parent;
  // The host spans x 100 to 400, so the parent starts at 420.
  parent.setGeometry(420, 100, 200, 100);  // clear of the host: the cursor finds it
  parent.show();
  TestButton* b = ImageButton(UM_BTN_SETTING_DVR, &parent);
  const QPoint on(20, 12);
  QCursor::setPos(b->mapToGlobal(on));
  const auto nothingMoreAfter = [&](int sent) {
    // Five ticks give a running timer time to fire again, which would raise the count.
    RunEvents(5 * QV_cButton::kRepeatMs);
    EXPECT_EQ(parent.settingDvr, sent);
  };

  QTest::mousePress(b, Qt::LeftButton, {}, on);
  QTest::mouseRelease(b, Qt::LeftButton, {}, on);
  // The request arrives after the release, which shows it comes from a tick and not from the
  // press.
  ASSERT_TRUE(WaitFor([&] { return parent.settingDvr == 1; }));
  EXPECT_TRUE(WaitFor([&] { return !b->TimerRunning(); }));
  nothingMoreAfter(1);

  QTest::mousePress(b, Qt::LeftButton, {}, on);
  ASSERT_TRUE(WaitFor([&] { return parent.settingDvr == 2; }));
  nothingMoreAfter(2);
  // Checked after five ticks of holding, so the repeat has not changed the face.
  EXPECT_EQ(b->GetState(), 2) << "pressed face while held";
  QTest::mouseRelease(b, Qt::LeftButton, {}, on);
  EXPECT_FALSE(b->TimerRunning());
  EXPECT_EQ(b->GetState(), 1);
  nothingMoreAfter(2);

  b->SetScroll(1);
  QTest::mouseMove(b, QPoint(21, 12));
  EXPECT_EQ(b->GetState(), 2) << "highlighted";
  nothingMoreAfter(2);
  QCursor::setPos(QPoint(0, 0));
  ASSERT_TRUE(WaitFor([&] { return !b->TimerRunning(); }));
  EXPECT_EQ(b->GetState(), 1);
  // UM_BTN_SETTING_DVR goes only to the parent. Neither the press nor the release reaches the bus.
  EXPECT_EQ(bus.heard.size(), 0u) << "neither number is broadcast";
}

// A greyed button hears neither a click nor a double click: no number, no
// UM_BUTTON_RELEASED (which hides the event manager and stops the camera),
// no request, no face change.
TEST_F(ButtonTest, DisabledButtonTakesNoInput) {
  CountingParent parent;
  parent.setGeometry(420, 100, 200, 100);  // clear of the host: the cursor finds it
  parent.show();
  std::atomic<int> flag{1};
  // These numbers are the kinds from the press table plus UM_BTN_POPUP and a toggle, so each
  // broadcast path is tried while greyed.
  for (int number : {0, int(UM_BTN_START), 7960, int(UM_BTN_SETTING_DVR), int(UM_BTN_POPUP), 8102,
                     int(UM_BTN_CHANNEL_01)}) {
    SCOPED_TRACE(number);
    bus.heard.clear();
    const bool toggle = number == UM_BTN_CHANNEL_01;
    TestButton* b = toggle ? Toggle(number, &flag, &parent) : ImageButton(number, &parent);
    b->SetEnable(0, 1, nullptr);
    const QPoint on(8, 8);
    QCursor::setPos(b->mapToGlobal(on));
    QTest::mouseClick(b, Qt::LeftButton, {}, on);
    QTest::mouseDClick(b, Qt::LeftButton, {}, on);
    // Three ticks let any timer that had started fire at least once.
    RunEvents(3 * QV_cButton::kRepeatMs);
    EXPECT_EQ(bus.heard.size(), 0u);
    EXPECT_EQ(parent.settingDvr, 0);
    EXPECT_EQ(flag.load(), 1);
    EXPECT_EQ(b->GetState(), 0);
    EXPECT_FALSE(b->TimerRunning());
    b->SetBOOL(nullptr);
    delete b;
  }
  // The cursor is parked at the origin, away from later tests' windows.
  QCursor::setPos(QPoint(0, 0));
}

}  // namespace
