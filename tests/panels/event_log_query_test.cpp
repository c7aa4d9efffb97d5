// The event-log search on its worker: day bounds, the DVR filter, newest
// first, checked times, a newer request replacing a running one, and live
// rows merged into a result.
#include <QObject>
#include <condition_variable>
#include <mutex>

#include "event_log_query.h"
#include "events_fixture.h"
#include "hang_watchdog.h"
#include "pump.h"
#include "sql_database.h"

namespace {

class EventLogQueryTest : public EventsTest {
 protected:
  // Starts the worker; opener defaults to the program folder's database.
  void StartWorker(EventLogQuery::Opener opener = {}) {
    query_ = std::make_unique<EventLogQuery>(
        &context_, [this](std::shared_ptr<EventLogResult> r) { results_.push_back(r); }, std::move(opener));
  }
  void TearDown() override {
    query_.reset();
    EventsTest::TearDown();
  }
  // The rows of one search, waited for.
  EventLogRows Search(const EventLogFilter& filter) {
    const std::uint64_t serial = query_->Request(filter);
    EXPECT_TRUE(PumpUntil([&] { return !results_.empty() && results_.back()->serial == serial; }));
    return results_.empty() ? EventLogRows{} : results_.back()->rows;
  }
  static std::vector<std::time_t> Times(const EventLogRows& rows) {
    std::vector<std::time_t> times;
    for (const EventLogRow& r : rows) times.push_back(r.viewTime);
    return times;
  }

  QObject context_;
  std::vector<std::shared_ptr<EventLogResult>> results_;
  std::unique_ptr<EventLogQuery> query_;
};

TEST_F(EventLogQueryTest, DayBoundsAreInclusiveAndRowsComeNewestFirst) {
  const CentralEuropeanTime zone;
  const std::time_t first = LocalTime(2025, 3, 30);  // summer time starts this day: 23 hours
  const std::time_t last = LocalTime(2025, 3, 31, 23, 59, 59);
  for (std::time_t t : {first - 1, first, first + 3600, last, last + 1}) AddEventRow(t, "Cam1", "k1", 1);
  AddEventRow(first + 3600, "Cam2", "k2", 2);  // same time, written later: above the first
  StartWorker();
  const EventLogRows rows = Search(DayRangeFilter(2025, 3, 30, 2025, 3, 31, ""));
  EXPECT_EQ(Times(rows), (std::vector<std::time_t>{last, first + 3600, first + 3600, first}));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].name, "Cam2");
  EXPECT_EQ(rows[3].pbTime, first - 5);
  EXPECT_EQ(rows[3].key, "k1");
  EXPECT_EQ(rows[3].motion, 1u);
}

TEST_F(EventLogQueryTest, DvrFilterIgnoresTheCaseOfItsLetters) {
  const std::time_t noon = LocalTime(2025, 6, 1, 12);
  AddEventRow(noon, "Gate", "k1");
  AddEventRow(noon + 1, "GATE", "k1");
  AddEventRow(noon + 2, "Yard", "k2");
  AddEventRow(noon + 3, "Gate's", "k3");  // a quote is a value, never statement text
  StartWorker();
  EXPECT_EQ(Times(Search(DayRangeFilter(2025, 6, 1, 2025, 6, 1, "gate"))),
            (std::vector<std::time_t>{noon + 1, noon}));
  EXPECT_EQ(Times(Search(DayRangeFilter(2025, 6, 1, 2025, 6, 1, "Gate's"))), std::vector<std::time_t>{noon + 3});

  // Live rows are judged by the same filter.
  const EventLogFilter filter = DayRangeFilter(2025, 6, 1, 2025, 6, 1, "gate");
  EXPECT_TRUE(filter.Matches(RowFromReport(Report(int(noon)), "GATE", "k1")));
  EXPECT_FALSE(filter.Matches(RowFromReport(Report(int(noon)), "Yard", "k2")));
  EXPECT_FALSE(filter.Matches(RowFromReport(Report(int(LocalTime(2025, 6, 2))), "Gate", "k1")));
}

TEST_F(EventLogQueryTest, StoredValuesAreCheckedBeforeUse) {
  const std::time_t noon = LocalTime(2025, 6, 1, 12);
  Sql().Exec(
      "INSERT INTO Eventlog (str_nID, strName, ViewTime, pbTime, alarm, vloss, motion, sensor, record) VALUES "
      "('k1', 'Cam1', ?, 99999999999, 'x', NULL, -2147483648, '3abc', 65535)",
      {std::int64_t(noon)});
  StartWorker();
  const EventLogRows rows = Search(DayRangeFilter(2025, 6, 1, 2025, 6, 1, ""));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].pbTime, 0);  // beyond 32 bits: read as 1970
  EXPECT_EQ(rows[0].alarmInput, 0u);
  EXPECT_EQ(rows[0].videoLoss, 0u);
  EXPECT_EQ(rows[0].motion, 0x80000000u);
  EXPECT_EQ(rows[0].alarmOutput, 3u);
  EXPECT_EQ(rows[0].recording, 65535u);
  EXPECT_EQ(EventLogCell(rows[0], 7), QV_cUserDB::EventTimeText(0));
  EXPECT_EQ(RowFromReport(Report(-5), "Cam1", "k1").viewTime, 0);
}

TEST_F(EventLogQueryTest, QuickRequestsEndWithTheLastOnesRows) {
  AddEventRow(LocalTime(2025, 6, 1, 12), "Gate", "k1");
  AddEventRow(LocalTime(2025, 6, 2, 12), "Yard", "k2");
  // The worker is held while it opens the database for the first request.
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  StartWorker([&] {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return go; });
    return SqlDatabase::OpenExisting(DbFile(), true);
  });
  query_->Request(DayRangeFilter(2025, 6, 1, 2025, 6, 1, ""));
  const std::uint64_t last = query_->Request(DayRangeFilter(2025, 6, 2, 2025, 6, 2, ""));
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  ASSERT_TRUE(PumpUntil([&] { return !results_.empty(); }));
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  ASSERT_EQ(results_.size(), 1u);  // the first request never delivers
  EXPECT_EQ(results_[0]->serial, last);
  ASSERT_EQ(results_[0]->rows.size(), 1u);
  EXPECT_EQ(results_[0]->rows[0].name, "Yard");
}

TEST_F(EventLogQueryTest, WithoutADatabaseTheResultIsEmpty) {
  AddEventRow(LocalTime(2025, 6, 1, 12), "Gate", "k1");
  StartWorker([] { return std::unique_ptr<SqlDatabase>(); });
  EXPECT_TRUE(Search(DayRangeFilter(2025, 6, 1, 2025, 6, 1, "")).empty());
}

TEST_F(EventLogQueryTest, EndingWhileASearchRunsReturnsPromptly) {
  Sql().Transaction([&] {
    for (int i = 0; i < 5000; ++i) AddEventRow(LocalTime(2025, 6, 1, 12) + i % 3600, "Gate", "k1");
  });
  StartWorker();
  query_->Request(DayRangeFilter(2025, 6, 1, 2025, 6, 1, ""));
  const HangWatchdog watchdog("ending the event-log search");
  query_.reset();  // ends the search and joins the worker
}

TEST(MergeLiveRows, LiveRowsMissingFromTheResultGoOnTopInArrivalOrder) {
  const auto row = [](std::time_t t, const char* name, std::uint32_t motion) {
    EventLogRow r;
    r.viewTime = t;
    r.name = name;
    r.key = name;
    r.motion = motion;
    return r;
  };
  EventLogRows result = {row(300, "A", 1), row(200, "B", 1), row(200, "A", 2), row(100, "A", 1)};
  // A's 200/2 was written before the search read the log; the others were not.
  const std::vector<EventLogRow> live = {row(200, "A", 2), row(400, "C", 1), row(200, "A", 2), row(150, "B", 4)};
  MergeLiveRows(result, live);
  std::vector<QString> order;
  for (const EventLogRow& r : result) order.push_back(r.name + QString::number(r.viewTime));
  EXPECT_EQ(order, (std::vector<QString>{"B150", "A200", "C400", "A300", "B200", "A200", "A100"}));
}

}  // namespace
