// The alarm strip and its twin: the notice table and blink count-down, and
// the strip driven tick by tick: what it draws, when it asks for the beep,
// and what its buttons send.
#include <QPushButton>
#include <QTest>

#include "QV_cAlarmManager.h"
#include "QV_cAlarmView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "events_fixture.h"
#include "shots.h"
#include "ui_thread.h"

namespace {

using Step = AlarmNotice::Step;
using Timer = AlarmNotice::Timer;

// A status notice starts the timer, and each of the next twenty ticks restarts it with the step's
// second field set. Brightness alternates from bright on the first tick, so tick 20 is dark. The
// twenty-first tick stops the timer with both flags set and empties the text.
TEST(AlarmNotice, StatusNoticeBlinksTwentyTicksThenClearsItselfAndTheStoredEvent) {
  AlarmNotice notice(AlarmNotice::Texts::Strip);
  // The text argument plays no part for this code: the detail "Try Again" comes from the code's
  // own row.
  EXPECT_EQ(notice.Notice(kNoticePlaybackFailed, "ignored"), (Step{Timer::Start, false, false}));
  EXPECT_EQ(notice.NoticeText(), "Fail to Connection [pb]");
  EXPECT_EQ(notice.DetailText(), "Try Again");
  std::vector<bool> bright;
  for (int tick = 1; tick <= 20; ++tick) {
    ASSERT_EQ(notice.Tick(), (Step{Timer::Restart, true, false})) << tick;
    bright.push_back(notice.Bright());
  }
  EXPECT_EQ(bright.front(), true);
  EXPECT_EQ(bright[1], false);
  EXPECT_EQ(bright.back(), false);  // count 0: drawn dark
  EXPECT_EQ(notice.Tick(), (Step{Timer::Stop, true, true}));
  EXPECT_EQ(notice.NoticeText(), "");
}

// Each row's texts and count are checked against the code alone. Alarms 21 to 23 take the given
// text as their detail and count 20000, while the save notice counts 20 and has no detail.
// Texts::Twin changes only the wording of 23. Codes 0 and 99 leave everything empty with count 0.
TEST(AlarmNotice, CodeTable) {
  struct Case {
    int code;
    AlarmNotice::Texts texts;
    const char* notice;
    const char* detail;
    int count;
  } cases[] = {
      {kNoticeSaveComplete, AlarmNotice::Texts::Strip, "Search data save complete!!", "", 20},
      {21, AlarmNotice::Texts::Strip, "Sensor Detection", "Cam1 - CH 3", 20000},
      {22, AlarmNotice::Texts::Strip, "Motion Detection", "Cam1 - CH 3", 20000},
      {23, AlarmNotice::Texts::Strip, "V-Loss", "Cam1 - CH 3", 20000},
      {23, AlarmNotice::Texts::Twin, "Video Loss", "Cam1 - CH 3", 20000},
      {0, AlarmNotice::Texts::Strip, "", "", 0},
      {99, AlarmNotice::Texts::Strip, "", "", 0},
  };
  for (const Case& c : cases) {
    AlarmNotice notice(c.texts);
    // A motion alarm is set first, so each row shows whether the new code replaces or clears an
    // earlier notice instead of starting from empty.
    notice.Notice(22, "before");
    notice.Notice(c.code, "Cam1 - CH 3");
    EXPECT_EQ(notice.NoticeText(), c.notice) << c.code;
    EXPECT_EQ(notice.DetailText(), c.detail) << c.code;
    EXPECT_EQ(notice.Count(), c.count) << c.code;
  }
}

// An alarm's count holds at kAlarmTicks instead of counting down. Only code 0 stops its timer,
// with the same step that ends a status notice.
TEST(AlarmNotice, AnAlarmBlinksUntilCleared) {
  AlarmNotice notice(AlarmNotice::Texts::Strip);
  notice.Notice(22, "Cam1 - CH 3");
  for (int tick = 0; tick < 1000; ++tick) ASSERT_EQ(notice.Tick().timer, Timer::Restart);
  EXPECT_EQ(notice.Count(), AlarmNotice::kAlarmTicks);
  EXPECT_EQ(notice.Notice(0, ""), (Step{Timer::Stop, true, true}));
}

// The main window stand-in: what the strip's commands send it.
struct MainWindow : MessageWindow {
  // Registers itself as the main window for its lifetime and unregisters in the destructor, so
  // only one instance can be live at a time.
  MainWindow() { QV_cUserDB::SetMainWnd(this); }
  ~MainWindow() override { QV_cUserDB::SetMainWnd(nullptr); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM) override {
    messages.push_back({msg, w});
    if (msg == UM_EVENT_PLAYBACK) {
      const auto* record = FromParam<const QV_sEventPlayback>(w);
      // The record holds pointers to its key and time, so their values are copied while the
      // message is handled.
      playback = {*record->key, *record->time, record->channelMask};
    }
    return 0;
  }
  struct Sent {
    UINT msg;
    WPARAM w;
    bool operator==(const Sent&) const = default;
  };
  std::vector<Sent> messages;
  struct {
    QString key, time;
    int mask = 0;
  } playback;
};

// One group holding one site, k1, which is marked connected. The data is created before the strip
// so SetUpdateData gets a live object, and TearDown destroys them in reverse order so the strip
// never outlives it.
class AlarmStripTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    AddGroupRow("North", "g-n");
    AddSiteRow("North", "Cam1", "k1");
    data_ = std::make_unique<QV_cUpdateData>();
    site_ = data_->GetInfo(QString("k1"));
    // Status 2 is the one the strip draws and beeps for; the test that sets 1 sees nothing of
    // either.
    site_->m_nStatus = 2;
    strip_ = std::make_unique<QV_cAlarmView>();
    strip_->OnInitialUpdate();
    strip_->SetUpdateData(data_.get());
    strip_->resize(1280, QV_cAlarmView::kHeight);  // a main window's width
    strip_->show();
    bus_ = std::make_unique<AlarmBusLog>();
  }
  void TearDown() override {
    bus_.reset();
    strip_.reset();
    data_.reset();
    EventsTest::TearDown();
  }

  // Sends a motion notice (22), then stores an event with channel mask 0x4. The play button later
  // reports that mask.
  void Alarm(const QString& key, std::time_t time) {
    QString text = "Cam1 - CH 3";
    QV_cUserDB::QVMessage(UM_ALARM_NOTICE, 22, AsLParam(&text));
    QV_cRegedit::Add_Event(0x4, time, "Cam1", key, 1);
  }
  QImage Grab() { return strip_->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Pixels of a colour in a part of the strip.
  static int Count(const QImage& image, const QRect& area, const std::function<bool(QColor)>& is) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) n += is(image.pixelColor(x, y)) ? 1 : 0;
    }
    return n;
  }
  // Used to tell the blink phases apart: the bright phase peaks at 255 and the dark phase at 0x50.
  static int MaxRed(const QImage& image, const QRect& area) {
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) most = std::max(most, image.pixelColor(x, y).red());
    }
    return most;
  }
  static bool Red(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
  // 0x50, the dark phase's red, falls inside 50 to 120.
  static bool DarkRed(QColor c) { return c.red() > 50 && c.red() < 120 && c.green() < 30 && c.blue() < 30; }
  static bool Orange(QColor c) { return c.red() > 200 && c.green() > 90 && c.green() < 170 && c.blue() < 110; }
  static bool NotBlack(QColor c) { return c != QColor(Qt::black); }
  // With the 1280-pixel width, the notice spans x 0 to 1139. The time occupies the last 135 pixels
  // (x from 1145), rows 3 to 17.
  QRect NoticeArea() const { return {0, 0, strip_->width() - 140, QV_cAlarmView::kHeight}; }
  QRect TimeArea() const { return {strip_->width() - 135, 3, 135, 15}; }

  std::unique_ptr<QV_cUpdateData> data_;
  QV_cUserInfo* site_ = nullptr;
  std::unique_ptr<QV_cAlarmView> strip_;
  std::unique_ptr<AlarmBusLog> bus_;
};

TEST_F(AlarmStripTest, AnAlarmBlinksWithOneBeepPerTickUntilCleared) {
  Alarm("k1", LocalTime(2025, 6, 1, 14, 5, 9));
  EXPECT_TRUE(strip_->TimerRunning());
  std::vector<int> reddest;  // the strongest red of the notice, tick by tick
  for (int tick = 1; tick <= 4; ++tick) {
    strip_->OnTimer(0);
    EXPECT_EQ(bus_->beepRequests, tick);
    const QImage image = Grab();
    // Red or dark red are counted together, so the check holds in either blink phase.
    EXPECT_GT(Count(image, NoticeArea(), Red) + Count(image, NoticeArea(), DarkRed), 100);
    reddest.push_back(MaxRed(image, NoticeArea()));
    EXPECT_GT(Count(image, TimeArea(), Orange), 0);
    if (tick == 3) SaveShot(image, "alarm_strip");
  }
  // Bright red and dark red (0x50) by turns.
  EXPECT_EQ(reddest, (std::vector<int>{255, 0x50, 255, 0x50}));
  strip_->repaint();  // painting asks for nothing
  EXPECT_EQ(bus_->beepRequests, 4);
  strip_->OnTimer(7);  // not the blink timer
  EXPECT_EQ(bus_->beepRequests, 4);

  QV_cUserDB::QVMessage(UM_ALARM_NOTICE, 0, 0);
  EXPECT_FALSE(strip_->TimerRunning());
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "");
  // Trimming 140 pixels from the right gives the notice area. Once cleared, every pixel there is
  // black.
  EXPECT_EQ(Count(Grab(), strip_->rect().adjusted(0, 0, -140, 0), NotBlack), 0);
}

// The status notice and the stored event outlast twenty ticks and both go on the twenty-first.
// That stopping tick does not add a beep, so the count stays at 20.
TEST_F(AlarmStripTest, AStatusNoticeExpiresAfterTwentyTicksAndClearsTheStoredEvent) {
  QV_cRegedit::Add_Event(0x1, LocalTime(2025, 6, 1, 14), "Cam1", "k1", 1);
  QV_cUserDB::QVMessage(UM_SAVE_COMPLETE_NOTICE, kNoticeSaveComplete, 0);
  for (int tick = 0; tick < 20; ++tick) strip_->OnTimer(0);
  EXPECT_TRUE(strip_->TimerRunning());
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "k1");
  strip_->OnTimer(0);
  EXPECT_FALSE(strip_->TimerRunning());
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "");
  EXPECT_EQ(strip_->Notice().NoticeText(), "");
  EXPECT_EQ(bus_->beepRequests, 20);
}

TEST_F(AlarmStripTest, NothingIsDrawnOrBeepedForADvrNotConnectedOrNotListed) {
  site_->m_nStatus = 1;
  Alarm("k1", LocalTime(2025, 6, 1, 14));
  strip_->OnTimer(0);
  EXPECT_EQ(Count(Grab(), strip_->rect().adjusted(0, 0, -140, 0), NotBlack), 0);
  EXPECT_EQ(bus_->beepRequests, 0);

  // A DVR deleted meanwhile: its key finds nothing.
  site_->m_nStatus = 2;
  // Only k1 was added as a site, so this key matches no row and the event is ignored.
  QV_cRegedit::Add_Event(0x4, LocalTime(2025, 6, 1, 14), "Gone", "k-gone", 0);
  strip_->OnTimer(0);
  EXPECT_EQ(Count(Grab(), strip_->rect().adjusted(0, 0, -140, 0), NotBlack), 0);
  EXPECT_EQ(bus_->beepRequests, 0);
}

// The search button sends UM_OPEN_EVENT_MANAGER with 1. When nobody is logged on it sends nothing
// and one notice is shown instead.
TEST_F(AlarmStripTest, ButtonsAskTheMainWindow) {
  MainWindow main;
  QTest::mouseClick(strip_->SearchButton(), Qt::LeftButton);
  EXPECT_EQ(main.messages, (std::vector<MainWindow::Sent>{{UM_OPEN_EVENT_MANAGER, 1}}));

  QV_cUserDB::SetLogOff();
  QTest::mouseClick(strip_->SearchButton(), Qt::LeftButton);
  EXPECT_EQ(main.messages.size(), 1u);  // nobody logged on: refused
  EXPECT_EQ(Notices().size(), 1u);

  strip_->OnBnClickPlay();  // no stored event: nothing
  EXPECT_EQ(main.messages.size(), 1u);
  Alarm("k1", LocalTime(2025, 6, 1, 14, 5, 9));
  strip_->OnBnClickPlay();
  EXPECT_EQ(main.playback.key, "k1");
  // The event was stored at 14:05:09, and the playback time is sent with the seconds set to zero.
  EXPECT_EQ(main.playback.time, "14:05:00 01.06.2025");
  EXPECT_EQ(main.playback.mask, 0x4);
  strip_->OnBnClickPrev();
  strip_->OnBnClickNext();
  // Only the last message is checked: after Prev then Next, the page sent is 2.
  EXPECT_EQ(main.messages.back(), (MainWindow::Sent{UM_EVENT_PAGE, 2}));
}

TEST_F(AlarmStripTest, TheTwinBlinksWithoutTouchingTheStoredEvent) {
  QWidget frame;
  // The frame is the parent and owns the twin, which is destroyed with it.
  auto* twin = new QV_cAlarmManager(&frame);
  twin->OnInitDialog();
  QV_cRegedit::Add_Event(0x1, 100, "Cam1", "k1", 1);
  QString text = "Cam1 - CH 1";
  QV_cUserDB::QVMessage(UM_ALARM_NOTICE, 23, AsLParam(&text));
  EXPECT_EQ(twin->Notice().NoticeText(), "Video Loss");
  QV_cUserDB::QVMessage(UM_ALARM_NOTICE, kNoticePlaybackFailed, 0);
  // Twenty-one ticks end the playback-failed notice, yet the stored k1 event remains.
  for (int tick = 0; tick < 21; ++tick) twin->OnTimer(0);
  EXPECT_EQ(twin->Notice().NoticeText(), "");
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "k1");
  QSize size(640, 480);
  SendTo(twin, UM_VIEW_RESIZED, 0, AsLParam(&size));
  // A 640 by 480 view gives the twin the full width and a height of 80 at the origin.
  EXPECT_EQ(twin->geometry(), QRect(0, 0, 640, 80));
}

}  // namespace
