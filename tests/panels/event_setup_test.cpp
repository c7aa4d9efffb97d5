// The alarm settings page: deciding alarms, raising them, the settings file,
// the beeps, and deleting old events.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "QV_cEventSetup.h"
#include "alarm_raising.h"
#include "event_log_pruning.h"
#include "events_fixture.h"
#include "pump.h"
#include "shots.h"

namespace {

// Sentinel for the expected code: when a case holds it, the loop only checks that DecideAlarm
// returned nothing, and the case's channel is never read.
constexpr int kNone = -1;  // no alarm expected

// ---- the decision -----------------------------------------------------------------

TEST(DecideAlarm, Table) {
  // All three alarm kinds on; the "motion disabled" case turns off only the middle flag, so the
  // sensor change is what remains to decide.
  const QV_sAlarmKinds all{true, true, true};
  // One row of the table: a report, the five values seen before it, the enabled kinds, the DVR's
  // channel count, and the expected code and zero-based channel.
  struct Case {
    const char* what;
    QV_SDVR_REPORT report;
    // A -1 in every slot is the "first report of a site" case, which still raises an alarm for the
    // set bit.
    std::array<int, 5> previous;  // alarm input, video loss, motion, alarm output, recording
    QV_sAlarmKinds enabled;
    // Bits at or above this count are ignored, e.g. 0x10 is bit 4, outside channels 0 to 3 of a
    // 4-channel DVR, so it raises nothing.
    int channels;
    int code;
    // Zero-based: motion 0x1 -> 0x3 changes only bit 1, so channel 1, which AlarmText shows as "CH
    // 2".
    int channel;
  } cases[] = {
      {"motion 0x1 -> 0x3: channel 2", Report(1, 0x3), {0, 0, 0x1, 0, 0}, all, 4, kAlarmMotion, 1},
      {"motion 0x3 -> 0: nothing", Report(1, 0), {0, 0, 0x3, 0, 0}, all, 4, kNone, 0},
      {"alarm input and video loss changed: video loss wins", Report(1, 0, 0x2, 0x8), {0, 0, 0, 0, 0}, all, 4,
       kAlarmVideoLoss, 1},
      {"unchanged non-zero: nothing", Report(1, 0x4), {0, 0, 0x4, 0, 0}, all, 4, kNone, 0},
      {"first report of a site counts", Report(1, 0x1), {-1, -1, -1, -1, -1}, all, 4, kAlarmMotion, 0},
      {"motion disabled: sensor decides", Report(1, 0x8, 0, 0x1), {0, 0, 0, 0, 0}, {true, false, true}, 4,
       kAlarmSensor, 0},
      {"every kind disabled", Report(1, 0x1, 0x1, 0x1), {0, 0, 0, 0, 0}, {}, 4, kNone, 0},
      {"only channels the DVR lacks: nothing", Report(1, 0x10), {0, 0, 0, 0, 0}, all, 4, kNone, 0},
      {"bit 16 never gives CH 17", Report(1, 0x10000 | 0x2), {0, 0, 0, 0, 0}, all, 16, kAlarmMotion, 1},
      {"a change above the channels is no change", Report(1, 0x10001), {0, 0, 0x1, 0, 0}, all, 16, kNone, 0},
      {"highest of 16 channels", Report(1, std::int32_t(0x80008000u)), {0, 0, 0, 0, 0}, all, 16, kAlarmMotion, 15},
  };
  // The std::array is copied into a plain int array because that is the form DecideAlarm takes.
  for (const Case& c : cases) {
    int previous[5];
    std::copy(c.previous.begin(), c.previous.end(), previous);
    const auto alarm = DecideAlarm(c.report, previous, c.enabled, c.channels);
    if (c.code == kNone) {
      EXPECT_FALSE(alarm) << c.what;
    } else {
      // ASSERT stops the test here, so code and channel are never read from an empty result.
      ASSERT_TRUE(alarm) << c.what;
      EXPECT_EQ(alarm->code, c.code) << c.what;
      EXPECT_EQ(alarm->channel, c.channel) << c.what;
    }
  }
}

TEST(DecideAlarm, TextAndTime) {
  // The channel is shown one-based after " - CH "; the "%1" in the name is kept as written, not
  // filled in.
  EXPECT_EQ(AlarmText("Cam%1", 2), "Cam%1 - CH 3");
  EXPECT_EQ(AlarmTime(1700000000, 5), 1700000000);
  // 0x80000000 as a 32-bit int is the most negative value, so the second argument, the arrival
  // time, is used instead.
  EXPECT_EQ(AlarmTime(std::int32_t(0x80000000u), 5), 5);  // a negative DVR time: when it arrived
  // The three masks are combined within 16 channels: bit 16 of 0x10004 is dropped, leaving 0x1 |
  // 0x2 | 0x4 = 0x7.
  EXPECT_EQ(AlarmChannels(Report(1, 0x1, 0x2, 0x10004), 16), 0x7u);
}

// ---- the cut-off of deleting old events ---------------------------------------

TEST(PruneCutoff, MonthsBackInLocalTime) {
  // Kept alive across the loop so PruneCutoff's local-time arithmetic runs in the zone the
  // expected cut-offs were worked out in.
  const CentralEuropeanTime zone;
  // One case: the current time, how many months back, the expected cut-off, and the calendar rule
  // it exercises.
  struct Case {
    std::time_t now;
    int months;
    std::time_t cutoff;
    const char* what;
  } cases[] = {
      {1743426000, 1, 1740956400, "31 Mar 2025 - 1 month: 31 Feb rolls to 3 Mar"},
      {1711890000, 1, 1709334000, "31 Mar 2024 (leap year): 2 Mar"},
      {1739608200, 3, 1731625200, "15 Feb 2025 - 3 months: 15 Nov 2024"},
      {1736506800, 6, 1720562400, "10 Jan 2025 - 6 months: 10 Jul 2024, summer time"},
      {1746007200, 1, 1743289200, "30 Apr 2025 - 1 month: 30 Mar, the day summer time starts"},
      {1764154800, 1, 1761429600, "26 Nov 2025 - 1 month: 26 Oct, the day summer time ends"},
      {1748642400, 6, 1733007600, "31 May 2025 - 6 months: 31 Nov rolls to 1 Dec 2024"},
  };
  // The description is printed on failure, naming which month-end roll or summer-time day went
  // wrong.
  for (const Case& c : cases) EXPECT_EQ(PruneCutoff(c.now, c.months), c.cutoff) << c.what;
}

// ---- the page -------------------------------------------------------------------------

class EventSetupTest : public EventsTest {
 protected:
  // The page is initialised, sized and shown so Tick's and Click's mouse events land on visible
  // controls; the fixed size keeps each saved shot the same size.
  void SetUp() override {
    EventsTest::SetUp();
    page_ = std::make_unique<QV_cEventSetup>();
    page_->OnInitDialog();
    page_->resize(655, 445);
    page_->show();
  }
  // The page goes first, before the base fixture tears down the files and database it works on.
  void TearDown() override {
    page_.reset();
    EventsTest::TearDown();
  }

  // Taken from the page itself, so the tests read and write exactly the file the page loads.
  QString File() const { return QV_cEventSetup::SettingsFile(); }
  // The CFG folder must exist before QFile can create the file; a failed ASSERT here ends only
  // this helper, not the test.
  void WriteFile(const QByteArray& text) {
    std::filesystem::create_directories(Root() / "CFG");
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A missing file reads as an empty array, so a comparison against expected text fails instead of
  // crashing.
  QByteArray ReadFile() const {
    QFile f(File());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  template <typename T>
  T* Control(int id) {
    // The cast is unchecked: the caller must name the widget class the id really has.
    return static_cast<T*>(page_->Item(id));
  }
  // Motion appears on channel 1 of DVR k1: the alarm notices it raised (one
  // exactly when motion alarms are on).
  static std::size_t MotionAlarms(QV_cUserDB& db, AlarmBusLog& bus) {
    const QV_SDVR_REPORT report = Report(1700000000, 0x1);
    // Only the report is set, so each call gives the same change for k1 channel 1.
    QV_sReportChange change{&report};
    QV_cUserDB::QVMessage(UM_REPORT_CHANGED, AsWParam(db.GetInfo(QString("k1"))), AsLParam(&change));
    const auto n = bus.notices.size();
    // Cleared after counting so each call reports only the notices it caused and calls can be
    // compared one by one.
    bus.notices.clear();
    return n;
  }
  // A click on a check box's or radio button's indicator.
  void Tick(int id) { QTest::mouseClick(page_->Item(id), Qt::LeftButton, {}, QPoint(8, 10)); }
  // Without a position QTest clicks the widget's centre, which suits push buttons.
  void Click(int id) { QTest::mouseClick(page_->Item(id), Qt::LeftButton); }

  std::unique_ptr<QV_cEventSetup> page_;
};

TEST_F(EventSetupTest, SettingsRoundTripKeepsEveryOtherLine) {
  // The file holds a comment, another section with its own R001, the page's section in lower case
  // and a key the page does not use; the page must find its section despite the case and touch
  // nothing else.
  WriteFile(
      "; alarm settings\r\n[Other]\r\nR001=9\r\n[event list]\r\nR001=1\r\nR002=0\r\nR003=1\r\nR004=0\r\n"
      "R005=1\r\nR006=2\r\nR007=keep me\r\nExtra=x\r\n");
  page_->Init();
  EXPECT_TRUE(Control<QCheckBox>(QV_cEventSetup::kMotion)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(QV_cEventSetup::kVideoLoss)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(QV_cEventSetup::kSensor)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(QV_cEventSetup::kSoundOn)->isChecked());
  EXPECT_EQ(Control<QComboBox>(QV_cEventSetup::kSound)->currentIndex(), 2);
  EXPECT_TRUE(Control<QRadioButton>(QV_cEventSetup::kNothing)->isChecked());

  Tick(QV_cEventSetup::kMotion);      // off
  Tick(QV_cEventSetup::kVideoLoss);   // on
  Tick(QV_cEventSetup::kSoundOn);     // off
  Click(QV_cEventSetup::kApply);
  // Only R001 (motion), R002 (video loss) and R005 (sound on) change; the comment, [Other]'s R001,
  // R007's text, Extra and every CRLF stay byte for byte.
  EXPECT_EQ(ReadFile(),
            "; alarm settings\r\n[Other]\r\nR001=9\r\n[event list]\r\nR001=0\r\nR002=1\r\nR003=1\r\nR004=0\r\n"
            "R005=0\r\nR006=2\r\nR007=keep me\r\nExtra=x\r\n");

  // Cancel returns to what the file holds.
  Tick(QV_cEventSetup::kSensor);
  // Cancel reloads from the file, so the sensor tick that was never applied is undone.
  Click(QV_cEventSetup::kCancel);
  EXPECT_TRUE(Control<QCheckBox>(QV_cEventSetup::kSensor)->isChecked());
}

// After Apply the boxes, the alarms raised and the file agree, also on a
// second Apply with nothing changed; Cancel returns to the file.
TEST_F(EventSetupTest, ApplyKeepsBoxesAlarmsAndFileInStep) {
  AddGroupRow("North", "g-n");
  AddSiteRow("North", "Cam1", "k1");
  QV_cUserDB& db = Open();
  AlarmBusLog bus;
  const auto motionAlarms = [&] { return MotionAlarms(db, bus); };
  // Counts the difference around one UM_ALARM_BEEP so beeps from earlier steps are not counted.
  const auto alarmBeeps = [&] {
    const int before = beeps_.Count();
    QV_cUserDB::QVMessage(UM_ALARM_BEEP, 0, 0);
    return beeps_.Count() - before;
  };
  const auto checked = [&](int id) { return Control<QCheckBox>(id)->isChecked(); };
  // The two texts differ only in R001 and R005, the motion and sound-on keys.
  const QByteArray allOn = "[Event List]\r\nR001=1\r\nR002=1\r\nR003=1\r\nR004=0\r\nR005=1\r\nR006=0\r\nR007=1\r\n";
  const QByteArray motionAndSoundOff =
      "[Event List]\r\nR001=0\r\nR002=1\r\nR003=1\r\nR004=0\r\nR005=0\r\nR006=0\r\nR007=1\r\n";
  WriteFile(allOn);
  page_->Init();
  ASSERT_TRUE(checked(QV_cEventSetup::kMotion));
  EXPECT_EQ(motionAlarms(), 1u);

  Tick(QV_cEventSetup::kMotion);
  Tick(QV_cEventSetup::kSoundOn);
  // The second Apply, with nothing ticked in between, must leave file, boxes and alarm decision
  // exactly as the first left them.
  for (int apply = 1; apply <= 2; ++apply) {  // the second with nothing changed
    SCOPED_TRACE(apply);
    Click(QV_cEventSetup::kApply);
    EXPECT_EQ(ReadFile(), motionAndSoundOff);
    EXPECT_FALSE(checked(QV_cEventSetup::kMotion));
    EXPECT_FALSE(checked(QV_cEventSetup::kSoundOn));
    EXPECT_TRUE(checked(QV_cEventSetup::kVideoLoss));
    // 7 is what GetCount gives after each complete load or Apply in these tests; an incomplete
    // file gives 0.
    EXPECT_EQ(page_->GetCount(), 7);
    EXPECT_EQ(motionAlarms(), 0u);
    EXPECT_EQ(alarmBeeps(), 0);
  }
  SaveShot(page_->grab().toImage(), "alarm_settings_after_apply");

  Tick(QV_cEventSetup::kMotion);
  Tick(QV_cEventSetup::kSoundOn);
  EXPECT_EQ(motionAlarms(), 1u) << "a ticked box counts at once";
  // Cancel brings both boxes and the alarm decision back to what the file holds.
  Click(QV_cEventSetup::kCancel);
  EXPECT_FALSE(checked(QV_cEventSetup::kMotion));
  EXPECT_FALSE(checked(QV_cEventSetup::kSoundOn));
  EXPECT_EQ(motionAlarms(), 0u);
  EXPECT_EQ(ReadFile(), motionAndSoundOff);

  // And back on.
  Tick(QV_cEventSetup::kMotion);
  Tick(QV_cEventSetup::kSoundOn);
  Click(QV_cEventSetup::kApply);
  // Turning both back on restores the original file text exactly.
  EXPECT_EQ(ReadFile(), allOn);
  EXPECT_TRUE(checked(QV_cEventSetup::kMotion));
  EXPECT_EQ(motionAlarms(), 1u);
  EXPECT_EQ(alarmBeeps(), 1);
}

// The file shipped in the program folder is copied in, so this checks the program's own defaults.
TEST_F(EventSetupTest, TheShippedFileTurnsAlarmsAndSoundOn) {
  std::filesystem::create_directories(Root() / "CFG");
  std::filesystem::copy_file(std::filesystem::path(KARV_PROGRAM_DIR) / "CFG/Eventlist.inf", Root() / "CFG/Eventlist.inf");
  page_->Init();
  EXPECT_EQ(page_->GetCount(), 7);
  for (int id : {QV_cEventSetup::kMotion, QV_cEventSetup::kVideoLoss, QV_cEventSetup::kSensor, QV_cEventSetup::kSoundOn}) {
    EXPECT_TRUE(Control<QCheckBox>(id)->isChecked()) << id;
  }
  EXPECT_EQ(Control<QComboBox>(QV_cEventSetup::kSound)->currentIndex(), 0);
}

// Without a file the page keeps its starting state: motion unticked and no sound chosen.
TEST_F(EventSetupTest, MissingFileIsCreatedOnApplyWithEveryKey) {
  page_->Init();
  EXPECT_FALSE(Control<QCheckBox>(QV_cEventSetup::kMotion)->isChecked());
  EXPECT_EQ(Control<QComboBox>(QV_cEventSetup::kSound)->currentIndex(), -1);
  Tick(QV_cEventSetup::kMotion);
  Click(QV_cEventSetup::kApply);
  // Nothing chosen in the sound list is still written as -1.
  EXPECT_EQ(ReadFile(), "[Event List]\r\nR001=1\r\nR002=0\r\nR003=0\r\nR004=0\r\nR005=0\r\nR006=-1\r\nR007=1\r\n");
  EXPECT_EQ(page_->GetCount(), 7);
}

TEST_F(EventSetupTest, IncompleteFileLeavesControlsAndIsCompletedOnApply) {
  WriteFile("[Event List]\r\nR001=1\r\nR002=1\r\nR003=1\r\nR004=0\r\nR006=1\r\nR007=\r\n");  // R005 missing, R007 empty
  page_->Init();
  // A missing or empty key rejects the whole file: GetCount stays 0 and no control is changed from
  // the page's starting state.
  EXPECT_EQ(page_->GetCount(), 0);
  EXPECT_FALSE(Control<QCheckBox>(QV_cEventSetup::kMotion)->isChecked());  // as the page was
  Click(QV_cEventSetup::kApply);
  // Present keys keep their order and take the controls' values; the missing R005 is appended last
  // and the empty R007 becomes 1.
  EXPECT_EQ(ReadFile(), "[Event List]\r\nR001=0\r\nR002=0\r\nR003=0\r\nR004=0\r\nR006=-1\r\nR007=1\r\nR005=0\r\n");
  EXPECT_EQ(page_->GetCount(), 7);
}

// R006=7 names no entry of the sound list, so the list shows no choice and the alarm beep falls
// back to the default sound.
TEST_F(EventSetupTest, SoundIndexOutsideTheListPlaysTheDefaultSound) {
  WriteFile("[Event List]\r\nR001=1\r\nR002=1\r\nR003=1\r\nR004=0\r\nR005=1\r\nR006=7\r\nR007=1\r\n");
  page_->Init();
  EXPECT_EQ(Control<QComboBox>(QV_cEventSetup::kSound)->currentIndex(), -1);
  QV_cUserDB::QVMessage(UM_ALARM_BEEP, 0, 0);
  EXPECT_EQ(beeps_.types, std::vector<UINT>{kBeepDefault});

  // Index 1 plays the exclamation beep; unticking sound-on then silences the third alarm beep.
  Control<QComboBox>(QV_cEventSetup::kSound)->setCurrentIndex(1);
  QV_cUserDB::QVMessage(UM_ALARM_BEEP, 0, 0);
  Tick(QV_cEventSetup::kSoundOn);  // off: the alarm beep stays silent
  QV_cUserDB::QVMessage(UM_ALARM_BEEP, 0, 0);
  EXPECT_EQ(beeps_.types, (std::vector<UINT>{kBeepDefault, kBeepExclamation}));
}

// Index 2 plays the hand beep; while three play, Test and the sound list stay disabled, and
// PumpUntil runs the event loop until Test is enabled again.
TEST_F(EventSetupTest, TestPlaysThreeBeepsThenEnablesItsButtonAgain) {
  Control<QComboBox>(QV_cEventSetup::kSound)->setCurrentIndex(2);
  Click(QV_cEventSetup::kTest);
  EXPECT_FALSE(page_->Item(QV_cEventSetup::kTest)->isEnabled());
  EXPECT_FALSE(page_->Item(QV_cEventSetup::kSound)->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return page_->Item(QV_cEventSetup::kTest)->isEnabled(); }));
  EXPECT_EQ(beeps_.types, (std::vector<UINT>(3, kBeepHand)));
  EXPECT_TRUE(page_->Item(QV_cEventSetup::kSound)->isEnabled());
}

TEST_F(EventSetupTest, ChangedReportRaisesTheAlarmAndStoresTheFirstEvent) {
  AddGroupRow("North", "g-n");
  AddSiteRow("North", "Cam1", "k1");
  AddSiteRow("North", "Cam2", "k2", "3");
  QV_cUserDB& db = Open();
  AlarmBusLog bus;
  // Motion starts unticked on a fresh page, so this tick turns motion alarms on.
  Tick(QV_cEventSetup::kMotion);
  // Unlike MotionAlarms this fills change.previous, so each call states what the site reported
  // before.
  const auto broadcast = [&](const char* key, const QV_SDVR_REPORT& report, std::array<int, 5> previous) {
    QV_sReportChange change{&report};
    std::copy(previous.begin(), previous.end(), change.previous);
    QV_cUserDB::QVMessage(UM_REPORT_CHANGED, AsWParam(db.GetInfo(QString(key))), AsLParam(&change));
  };

  // Only bit 1 changed from 0x1 to 0x3, so the notice names CH 2.
  broadcast("k1", Report(1700000000, 0x3), {0, 0, 0x1, 0, 0});
  ASSERT_EQ(bus.notices, (std::vector<AlarmBusLog::Notice>{{kAlarmMotion, "Cam1 - CH 2"}}));
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "k1");
  EXPECT_EQ(QV_cRegedit::Get_Event_playTime(), 1700000000);
  // The stored channel value is the report's whole mask, 0x3, not the one-based channel.
  EXPECT_EQ(QV_cRegedit::Get_Event_ch(), 0x3);

  // Video loss is not enabled; a second alarm leaves the stored event alone.
  broadcast("k2", Report(1700000100, 0, 0x1), {0, 0, 0, 0, 0});
  // 0x8000 is bit 15, shown as CH 16.
  broadcast("k2", Report(1700000200, 0x8000), {0, 0, 0, 0, 0});
  ASSERT_EQ(bus.notices.size(), 2u);
  EXPECT_EQ(bus.notices[1], (AlarmBusLog::Notice{kAlarmMotion, "Cam2 - CH 16"}));
  // Later alarms raise notices but leave the first stored event in place.
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "k1");
}

TEST_F(EventSetupTest, DeletingOldEventsNeedsAnAdministratorAndAConfirmation) {
  AddGroupRow("North", "g-n");
  Open();
  // The same cut-off the page computes for one month back from now, with rows a day before, a
  // second before, at and after it.
  const std::time_t cutoff = PruneCutoff(std::time(nullptr), 1);
  for (std::time_t t : {cutoff - 86400, cutoff - 1, cutoff, cutoff + 1}) AddEventRow(t, "Cam1", "k1", 1);
  const auto rows = [&] { return Rows("SELECT ViewTime FROM Eventlog ORDER BY ViewTime"); };
  const SqlRows all = rows();
  Tick(QV_cEventSetup::kPrevious1);
  EXPECT_EQ(page_->DeleteMonths(), 1);

  LogOnAs("2");
  Click(QV_cEventSetup::kApply);
  // Permission "2" is refused with a notice and no rows are deleted.
  EXPECT_EQ(rows(), all);
  EXPECT_EQ(Notices(), std::vector<QString>{"You do not have the rights for this operation."});

  LogOnAs("0");
  // A declined confirmation deletes nothing and leaves the chosen option ticked.
  confirm_ = false;
  Click(QV_cEventSetup::kApply);
  EXPECT_EQ(rows(), all);
  EXPECT_TRUE(Control<QRadioButton>(QV_cEventSetup::kPrevious1)->isChecked());  // the page stays as it was

  confirm_ = true;
  Click(QV_cEventSetup::kApply);
  // Only rows strictly before the cut-off are deleted; the row at the cut-off stays.
  EXPECT_EQ(rows(), (SqlRows{{QString::number(cutoff)}, {QString::number(cutoff + 1)}}));
  // After deleting, the page is reloaded, which puts the option back on keep-everything.
  EXPECT_TRUE(Control<QRadioButton>(QV_cEventSetup::kNothing)->isChecked());  // reloaded
}

// The alarm settings and the event log are every operator's. A limited
// account sees the page as it is: its clicks change nothing (the controls
// are off, with a tooltip that says why), Apply refuses when it is called
// all the same, and the test beeps stay usable. An administrator's log-on
// turns the controls back on.
TEST_F(EventSetupTest, OnlyAnAdministratorChangesTheSharedSettings) {
  AddGroupRow("North", "g-n");
  AddSiteRow("North", "Cam1", "k1");
  QV_cUserDB& db = Open();
  AddEventRow(1000, "Cam1", "k1", 1);
  AlarmBusLog bus;
  const auto motionAlarms = [&] { return MotionAlarms(db, bus); };
  // The broadcast makes the page re-check the account and enable or disable its controls.
  const auto logOn = [&](const char* permission) {
    LogOnAs(permission);
    QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 1, 0);
  };
  const QByteArray allOn = "[Event List]\r\nR001=1\r\nR002=1\r\nR003=1\r\nR004=0\r\nR005=1\r\nR006=0\r\nR007=1\r\n";
  WriteFile(allOn);
  page_->Init();
  // Every control only an administrator may change; Test and Cancel are left out and stay usable
  // for everyone.
  const int shared[] = {QV_cEventSetup::kMotion,    QV_cEventSetup::kVideoLoss, QV_cEventSetup::kSensor,
                        QV_cEventSetup::kPrevious6, QV_cEventSetup::kPrevious3, QV_cEventSetup::kPrevious1,
                        QV_cEventSetup::kNothing,   QV_cEventSetup::kSoundOn,   QV_cEventSetup::kSound,
                        QV_cEventSetup::kApply};

  logOn("2");
  for (int id : shared) {
    EXPECT_FALSE(page_->Item(id)->isEnabled()) << id;
    EXPECT_EQ(page_->Item(id)->toolTip(), "Only an administrator can change the alarm settings.") << id;
  }
  // Clicks on disabled controls deliver nothing, so the boxes, radio buttons and file keep their
  // values.
  Tick(QV_cEventSetup::kMotion);
  Tick(QV_cEventSetup::kPrevious1);
  Click(QV_cEventSetup::kApply);
  EXPECT_TRUE(Control<QCheckBox>(QV_cEventSetup::kMotion)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(QV_cEventSetup::kNothing)->isChecked());
  EXPECT_EQ(motionAlarms(), 1u) << "motion alarms stay on for everyone";
  SaveShot(page_->grab().toImage(), "alarm_settings_limited_account");

  // Called directly, Apply writes nothing and deletes nothing.
  Control<QCheckBox>(QV_cEventSetup::kVideoLoss)->setChecked(false);
  Control<QRadioButton>(QV_cEventSetup::kPrevious1)->setChecked(true);
  page_->OnApply();
  EXPECT_EQ(ReadFile(), allOn);
  EXPECT_EQ(Rows("SELECT ViewTime FROM Eventlog"), SqlRows{{"1000"}});
  EXPECT_EQ(Notices(), std::vector<QString>{"You do not have the rights for this operation."});
  // Cancel puts the controls back to the file, undoing the direct changes above.
  Click(QV_cEventSetup::kCancel);

  Click(QV_cEventSetup::kTest);
  ASSERT_TRUE(PumpUntil([&] { return page_->Item(QV_cEventSetup::kTest)->isEnabled(); }));
  EXPECT_EQ(beeps_.Count(), 3);
  EXPECT_FALSE(page_->Item(QV_cEventSetup::kSound)->isEnabled()) << "the beeps' end leaves the list to administrators";

  // Permission "0" is the administrator account.
  logOn("0");
  for (int id : shared) EXPECT_TRUE(page_->Item(id)->isEnabled()) << id;
  EXPECT_TRUE(page_->Item(QV_cEventSetup::kMotion)->toolTip().isEmpty());
  Tick(QV_cEventSetup::kMotion);
  Click(QV_cEventSetup::kApply);
  // Only R001 changes; R002 is still 1 because the direct uncheck was cancelled.
  EXPECT_EQ(ReadFile(), "[Event List]\r\nR001=0\r\nR002=1\r\nR003=1\r\nR004=0\r\nR005=1\r\nR006=0\r\nR007=1\r\n");
}

// Each sound file must carry a 44-byte header whose RIFF and data sizes match the file's length.
TEST(GeneratedSounds, FourShortPcmWaves) {
  for (const char* name : {"asterisk", "exclamation", "hand", "default"}) {
    QFile file(QString(KARV_PROGRAM_DIR) + "/Sound/" + name + ".wav");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 44) << name;
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.mid(36, 4), "data");
    // Reads a little-endian 32-bit field at the given offset.
    const auto u32 = [&](int at) {
      return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16 |
             quint32(quint8(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(4), quint32(bytes.size() - 8)) << name;
    EXPECT_EQ(u32(40), quint32(bytes.size() - 44)) << name;
    // The data length divided by this byte rate gives the playing time in seconds.
    const quint32 byteRate = u32(28);
    // Shorter than the 600 ms between two test beeps, so they never overlap.
    EXPECT_LT(double(bytes.size() - 44) / byteRate, 0.6) << name;
  }
}

// With no beeper set, every beep type, including the unknown 0x1234, must return without failing;
// the event loop is run so anything queued is handled too.
TEST(ProgramBeeper, WithoutASoundDeviceItIsSilent) {
  SetMessageBeeper(nullptr);
  for (UINT type : std::initializer_list<UINT>{kBeepAsterisk, kBeepExclamation, kBeepHand, kBeepDefault, 0x1234}) {
    MessageBeeper().MessageBeep(type);
  }
  QCoreApplication::processEvents();
}

}  // namespace
