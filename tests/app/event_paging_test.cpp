// Paging through the event log: each event of one second is reached in row
// order, however many of them, and rows without a mask set never stop the
// paging, however many lie in between.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "event_paging.h"
#include "site_schema.h"

namespace {

class EventPagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = CreateSiteDatabase(std::filesystem::path(dir_.path().toStdString()) / "db.mdb");
    ASSERT_TRUE(db_);
  }
  std::int64_t Add(const QString& key, std::int64_t time, int motion, int vloss = 0, int output = 0) {
    db_->Exec(
        "INSERT INTO Eventlog (str_nID, strName, ViewTime, pbTime, alarm, vloss, motion, sensor, record) "
        "VALUES (?, 'n', ?, 0, 0, ?, ?, ?, 0)",
        {key, time, std::int64_t(vloss), std::int64_t(motion), std::int64_t(output)});
    return db_->Query("SELECT last_insert_rowid()")[0][0].toLongLong();
  }
  // The keys met paging from `from` in `direction` until nothing is left.
  std::vector<QString> Walk(int direction, EventCursor from) {
    std::vector<QString> keys;
    while (auto next = event_paging::Page(*db_, direction, from)) {
      keys.push_back(next->key + "@" + QString::number(next->time));
      from = {next->key, next->time, next->row};
      if (keys.size() > 50) break;
    }
    return keys;
  }

  QTemporaryDir dir_;
  std::unique_ptr<SqlDatabase> db_;
};

TEST_F(EventPagingTest, EveryEventIsReachedBothWays) {
  Add("a", 100, 1);
  Add("a", 160, 1);
  Add("b", 160, 0, 2);  // video loss counts
  Add("a", 160, 0, 0, 4);  // a second event of "a" in the same second
  for (int i = 0; i < 150; ++i) Add("quiet", 170, 0);  // more than a page of rows with no mask
  Add("c", 200, 1);
  Add("d", 300, 0);  // nothing set: never shown

  const std::vector<QString> older{"c@200", "a@160", "b@160", "a@160", "a@100"};
  EXPECT_EQ(Walk(event_paging::kOlder, {}), older) << "from no event: the newest first";
  const std::vector<QString> newer{"a@100", "a@160", "b@160", "a@160", "c@200"};
  EXPECT_EQ(Walk(event_paging::kNewer, {}), newer) << "from no event: the oldest first";
}

TEST_F(EventPagingTest, TheShownEventIsFoundByItsSiteAndSecond) {
  Add("a", 100, 1);
  const std::int64_t first = Add("a", 160, 1);
  Add("a", 160, 2);
  Add("b", 160, 1);
  Add("c", 220, 1);
  // The slot holds site and second only: its newest row of that second is
  // taken, so the older one of the same second comes next, and another
  // DVR's event of that second is newer.
  EXPECT_EQ(event_paging::Page(*db_, event_paging::kOlder, {"a", 160, 0})->row, first);
  EXPECT_EQ(event_paging::Page(*db_, event_paging::kNewer, {"a", 160, 0})->key, "b");
  EXPECT_EQ(event_paging::Page(*db_, event_paging::kNewer, {"a", 160, first})->key, "a") << "a known row";
  // An event the log does not hold: strictly past its second.
  EXPECT_EQ(event_paging::Page(*db_, event_paging::kOlder, {"x", 160, 0})->key, "a");
  EXPECT_EQ(event_paging::Page(*db_, event_paging::kOlder, {"x", 160, 0})->time, 100);
  EXPECT_EQ(event_paging::Page(*db_, event_paging::kNewer, {"x", 160, 0})->key, "c");
  EXPECT_FALSE(event_paging::Page(*db_, event_paging::kNewer, {"c", 220, 0}));
  EXPECT_FALSE(event_paging::Page(*db_, 3, {}));
  const auto mask = event_paging::Page(*db_, event_paging::kNewer, {"a", 100, 0});
  EXPECT_EQ(mask->mask, 1);
}

}  // namespace
