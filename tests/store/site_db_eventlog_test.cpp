// Event reports: comparison, broadcast and the event log.
#include <thread>

#include "protocol/dvr_replies.h"
#include "pump.h"
#include "site_db_fixture.h"
#include "ui_thread.h"

namespace {

// Records what the report handlers see: the record and the site's stored masks.
struct ReportWindow : QV_cRegedit {
  // The handler ignores every message except UM_REPORT_CHANGED. w carries the site and l carries
  // the change record. Index 2 of m_nLastReport is the stored motion mask.
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != UM_REPORT_CHANGED) return 0;
    auto* site = FromParam<QV_cUserInfo>(w);
    const auto* change = FromParam<const QV_sReportChange>(l);
    // The stored masks are read under the site's m_csReport, because one test delivers its report
    // from another thread.
    std::lock_guard lock(site->m_csReport);
    seen.push_back({change->report->motionMask, site->m_nLastReport[2], change->previous[2]});
    // Once any call arrives off the UI thread, the flag stays false.
    onUiThread = onUiThread && IsUiThread();
    return 0;
  }
  struct Seen {
    int motion;
    int storedMotion;
    int previousMotion;  // as the broadcast carries it
  };
  std::vector<Seen> seen;
  bool onUiThread = true;
};

// playbackTime is five seconds before eventTime, so an event at 1002 logs pbTime 997.
QV_SDVR_REPORT Report(int time, int motion, int recording = 0) {
  QV_SDVR_REPORT r;
  r.eventTime = time;
  r.playbackTime = time - 5;
  r.motionMask = motion;
  r.recordingMask = recording;
  return r;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A tm_isdst of -1 lets mktime choose daylight saving itself, so the expected local clock texts
  // hold in any season.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The fixture has one site, "Gate's" with key k1 in North. window_ joins the bus after Open, and
// site_ is flat index 0.
class EventLogTest : public SiteDbTest {
 protected:
  void SetUp() override {
    SiteDbTest::SetUp();
    AddGroupRow("North", "g-n");
    AddSiteRow("North", "Gate's", "k1");
    db_ = &Open();
    QV_cUserDB::SetRegedit(&window_);
    site_ = db_->GetInfo_s(0);
  }
  // rowid order is the order in which the rows were logged.
  SqlRows LoggedMasks() { return Rows("SELECT ViewTime, motion, record FROM Eventlog ORDER BY rowid"); }
  QV_cUserDB* db_ = nullptr;
  QV_cUserInfo* site_ = nullptr;
  ReportWindow window_;
};

// Stored masks start at -1, so the first all-zero report at 1000 counts. 1001 and 1003 repeat the
// last masks and are skipped. 1004 changes only the recording mask.
TEST_F(EventLogTest, OnlyChangedMasksAreBroadcastAndLogged) {
  const QV_SDVR_REPORT reports[] = {Report(1000, 0), Report(1001, 0), Report(1002, 4), Report(1003, 4),
                                    Report(1004, 4, 1)};
  for (const auto& r : reports) db_->OnReceiveReport(site_, &r);
  // The first report counts even with every mask 0; repeats do not.
  EXPECT_EQ(LoggedMasks(), (SqlRows{{"1000", "0", "0"}, {"1002", "4", "0"}, {"1004", "4", "1"}}));
  ASSERT_EQ(window_.seen.size(), 3u);
  EXPECT_EQ(window_.seen[0].storedMotion, -1);  // handlers still see the previous masks
  EXPECT_EQ(window_.seen[0].previousMotion, -1);
  EXPECT_EQ(window_.seen[1].motion, 4);
  // The second handler sees motion 0 from the first report, so the stored masks still hold their
  // old values while handlers run.
  EXPECT_EQ(window_.seen[1].storedMotion, 0);
  EXPECT_EQ(window_.seen[1].previousMotion, 0);
  EXPECT_EQ(Rows("SELECT str_nID, strName, pbTime FROM Eventlog WHERE ViewTime = 1002")[0],
            (SqlRow{"k1", "Gate's", "997"}));
}

// The report arrives on another thread. Pumping the UI queue while waiting lets the handler run on
// the UI thread, which the window records.
TEST_F(EventLogTest, ReportFromTheReportThreadIsHandledOnTheUiThread) {
  const QV_SDVR_REPORT r = Report(2000, 1);
  std::atomic<bool> done{false};
  std::thread reportThread([&] {
    db_->OnReceiveReport(site_, &r);
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  reportThread.join();
  ASSERT_EQ(window_.seen.size(), 1u);
  EXPECT_TRUE(window_.onUiThread);
  EXPECT_EQ(LoggedMasks().size(), 1u);
}

// The store has no file, and the site is built directly. The report still reaches window_, which
// joined the bus in SetUp, and the stored motion mask becomes 2.
TEST_F(EventLogTest, WithoutADatabaseReportsAreStillBroadcast) {
  std::filesystem::remove(DbFile());
  QV_cUserDB offline;
  QV_cUserInfo site(&offline, 0);
  const QV_SDVR_REPORT r = Report(3000, 2);
  offline.OnReceiveReport(&site, &r);
  EXPECT_EQ(window_.seen.size(), 1u);
  EXPECT_EQ(site.m_nLastReport[2], 2);
}

// Three reports arrive at t, t+60 and t+120 with motion 1, 2 and 3. "ViewTime > t" keeps two rows
// in rising order, so rows[1] is t+120, shown as 14:07:09 with playback five seconds earlier.
TEST_F(EventLogTest, EventListRowsAndTimeTexts) {
  const std::time_t t = LocalTime(2009, 11, 3, 14, 5, 9);
  EXPECT_EQ(QV_cUserDB::EventTimeText(t), "14:05:09 03.11.2009");
  for (int i = 0; i < 3; ++i) {
    const QV_SDVR_REPORT r = Report(int(t) + 60 * i, i + 1);
    db_->OnReceiveReport(site_, &r);
  }
  const auto rows = QV_cUserDB::GetEventLog("WHERE strName = ? AND ViewTime > ? ORDER BY ViewTime ASC",
                                            {QString("Gate's"), std::int64_t(t)});
  ASSERT_EQ(rows.size(), 2u);  // the list puts the last one on top
  EXPECT_EQ(rows[1], (QV_sEventRow{"14:07:09 03.11.2009", "Gate's", "3", "0", "0", "0", "0",
                                   "14:07:04 03.11.2009", "k1"}));
  // A bad clause yields an empty list rather than an error.
  EXPECT_TRUE(QV_cUserDB::GetEventLog("WHERE nonsense").empty());
}

// k1 logs motion at t+30 and an alarm-only mask 8 at t+120, and k2 logs vloss 2 at t+180. Starting
// from the shown k1 event at t, the k1 row at t+30 counts as that event and is skipped.
TEST_F(EventLogTest, PagingSkipsTheShownEventAndEventsWithoutAlarm) {
  const std::time_t t = LocalTime(2009, 11, 3, 14, 5, 9);
  Sql().Exec(
      "INSERT INTO Eventlog (str_nID, strName, ViewTime, motion, vloss, sensor, alarm) VALUES "
      "('k1', 'Gate', ?, 1, 0, 0, 0), ('k1', 'Gate', ?, 0, 0, 0, 8), ('k2', 'Yard', ?, 0, 2, 0, 0)",
      {std::int64_t(t + 30), std::int64_t(t + 120), std::int64_t(t + 180)});
  QString key = "k1";
  std::time_t shown = t;  // the shown event's seconds differ from the stored row's
  int flags = -1;
  const std::string older = "WHERE ViewTime > ? ORDER BY ViewTime ASC";
  ASSERT_EQ(QV_cUserDB::GetEventLog_s(older, {std::int64_t(t - 60)}, &key, &shown, &flags), 1);
  EXPECT_EQ(key, "k2");  // the alarm-input row (mask 8 only) is skipped too
  EXPECT_EQ(shown, t + 180);
  EXPECT_EQ(flags, 2);
  // No row lies after t+170 that is not already past, so the call returns 0 and leaves key
  // unchanged.
  EXPECT_EQ(QV_cUserDB::GetEventLog_s(older, {std::int64_t(t + 170)}, &key, &shown, &flags), 0);
  EXPECT_EQ(key, "k2");
}

}  // namespace
