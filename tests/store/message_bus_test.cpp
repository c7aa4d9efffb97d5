/*
 * Tests for the QV_cUserDB broadcast list. ProbeWindow objects join through OnInitDialog or
 * OnInitialUpdate and leave through DeleteWnd or their destructor. Each QVMessage call records
 * "name:message" in Deliveries for every registered window, in join order. The fixture empties the
 * list and the log around each test, so counts and logs start from zero. Broadcasts from a
 * std::thread are expected to run their handlers on the Qt UI thread and return only after them,
 * so those tests pump events with PumpUntil while the worker waits. A last test covers
 * QV_cRegedit's single last-event slot.
 */
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "bus_fixture.h"

namespace {

using Log = std::vector<std::string>;

class MessageBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_cUserDB::ClearWindowList();
    Deliveries().clear();
  }
  void TearDown() override { QV_cUserDB::ClearWindowList(); }
};

TEST_F(MessageBusTest, NoWindowNoDelivery) {
  QV_cUserDB::QVMessage(7813, 0, 0);
  EXPECT_TRUE(Deliveries().empty());
}

// b joins by the other path, OnInitialUpdate; removing it from the middle must leave a and c in
// their order, and a count of 2 shows no empty entry is left behind.
TEST_F(MessageBusTest, JoinOrderAndCompactionAfterLeave) {
  ProbeWindow a("a"), b("b"), c("c");
  a.OnInitDialog();
  b.OnInitialUpdate();
  c.OnInitDialog();
  b.DeleteWnd();
  EXPECT_EQ(QV_cUserDB::RegisteredCount(), 2);
  QV_cUserDB::QVMessage(1, 0, 0);
  QV_cUserDB::QVMessage(2, 0, 0);
  EXPECT_EQ(Deliveries(), (Log{"a:1", "c:1", "a:2", "c:2"}));
}

// The list keeps duplicates: a second join makes a receive each message twice, and one DeleteWnd
// removes only one of the two entries.
TEST_F(MessageBusTest, JoiningTwiceDeliversTwiceAndLeaveRemovesOne) {
  ProbeWindow a("a");
  a.OnInitDialog();
  a.OnInitDialog();
  QV_cUserDB::QVMessage(1, 0, 0);
  a.DeleteWnd();
  QV_cUserDB::QVMessage(2, 0, 0);
  ProbeWindow never("never");
  never.DeleteWnd();  // leaving without having joined changes nothing
  EXPECT_EQ(Deliveries(), (Log{"a:1", "a:1", "a:2"}));
}

// late joins from inside a's handler during message 5 and is still expected to receive message 5
// after a; the guard on late.onMessage keeps the join from happening more than once.
TEST_F(MessageBusTest, WindowJoiningInsideHandlerIsReachedBySameBroadcast) {
  ProbeWindow a("a"), late("late");
  a.onMessage = [&](UINT) {
    if (!late.onMessage) {
      late.onMessage = [](UINT) {};
      late.OnInitDialog();
    }
  };
  a.OnInitDialog();
  QV_cUserDB::QVMessage(5, 0, 0);
  EXPECT_EQ(Deliveries(), (Log{"a:5", "late:5"}));
}

TEST_F(MessageBusTest, NestedBroadcastWithLeaveNeitherSkipsNorRepeats) {
  ProbeWindow a("a"), b("b"), c("c"), d("d");
  // b answers message 1 with message 2, during which a leaves the list. The
  // outer walk must still reach c and d exactly once.
  b.onMessage = [&](UINT msg) {
    if (msg == 1) {
      a.DeleteWnd();
      QV_cUserDB::QVMessage(2, 0, 0);
    }
  };
  for (auto* w : {&a, &b, &c, &d}) w->OnInitDialog();
  QV_cUserDB::QVMessage(1, 0, 0);
  // Trace: a and b get 1; b's handler removes a and sends 2 to b, c and d; the walk of message 1
  // then resumes at c, even though a's removal shifted every later entry down by one.
  EXPECT_EQ(Deliveries(), (Log{"a:1", "b:1", "b:2", "c:2", "d:2", "c:1", "d:1"}));
  EXPECT_EQ(QV_cUserDB::RegisteredCount(), 3);
}

TEST_F(MessageBusTest, DestroyedWindowIsNotReached) {
  ProbeWindow a("a");
  auto gone = std::make_unique<ProbeWindow>("gone");
  a.onMessage = [&](UINT msg) {
    // gone has two entries; destroying it in a's handler must drop both, so neither message 1 nor
    // message 2 reaches it and only a stays registered.
    if (msg == 1) gone.reset();  // destroyed in the middle of a walk
  };
  a.OnInitDialog();
  gone->OnInitDialog();
  gone->OnInitDialog();
  QV_cUserDB::QVMessage(1, 0, 0);
  QV_cUserDB::QVMessage(2, 0, 0);
  EXPECT_EQ(Deliveries(), (Log{"a:1", "a:2"}));
  EXPECT_EQ(QV_cUserDB::RegisteredCount(), 1);
}

TEST_F(MessageBusTest, WorkerBroadcastRunsOnUiThreadAndReturnsAfterHandlers) {
  ProbeWindow a("a"), b("b");
  std::atomic<int> onUi{0};
  auto check = [&](UINT) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++onUi;
  };
  a.onMessage = check;
  b.onMessage = check;
  a.OnInitDialog();
  b.OnInitDialog();
  std::atomic<bool> returned{false};
  // A plain size_t is enough here: the worker writes it and the test reads it only after join,
  // which orders the write before the read.
  std::size_t seenWhenReturned = 0;
  std::thread worker([&] {
    QV_cUserDB::QVMessage(9, 0, 0);
    seenWhenReturned = Deliveries().size();
    returned = true;
  });
  PumpUntil([&] { return returned.load(); });
  worker.join();
  EXPECT_EQ(onUi, 2);
  // A count of 2 seen by the worker on return shows that QVMessage waited for both handlers before
  // returning.
  EXPECT_EQ(seenWhenReturned, 2u);
}

TEST_F(MessageBusTest, LeaveFromUiThreadWhileWorkerBroadcastWaits) {
  ProbeWindow a("a"), b("b");
  a.OnInitDialog();
  b.OnInitDialog();
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    QV_cUserDB::QVMessage(3, 0, 0);
    returned = true;
  });
  // The broadcast waits for the UI thread; meanwhile the UI thread edits the list.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // a leaves and c joins after the worker has sent message 3 but before the UI thread handles it,
  // so the delivery follows the list as it stands when handled: b and c, not a.
  a.DeleteWnd();
  ProbeWindow c("c");
  c.OnInitDialog();
  PumpUntil([&] { return returned.load(); });
  worker.join();
  EXPECT_EQ(Deliveries(), (Log{"b:3", "c:3"}));
}

TEST(LastEventSlot, AddEventKeepsOrReplaces) {
  struct Step {
    int ch;
    std::time_t time;
    QString key;
    int keep;
    int expectCh;
    std::time_t expectTime;  // Get_Event_playTime afterwards
    QString expectKey;
  } steps[] = {
      {1, 100, "k1", 1, 1, 100, "k1"},  // empty slot takes the event
      {2, 200, "k2", 1, 1, 100, "k1"},  // keep: the shown event stays
      {3, 300, "k2", 0, 3, 300, "k2"},  // no keep: replaced
      {4, 400, "", 1, 4, 0, ""},        // no key clears: no play time
      {5, 500, "k1", 1, 5, 500, "k1"},  // empty again: taken
  };
  // An empty key clears the slot, so the first step starts from an empty slot whatever earlier
  // tests stored.
  QV_cRegedit::Add_Event(0, 0, "", "", 0);
  for (const Step& s : steps) {
    QV_cRegedit::Add_Event(s.ch, s.time, "dvr", s.key, s.keep);
    EXPECT_EQ(QV_cRegedit::Get_Event_ch(), s.expectCh);
    EXPECT_EQ(QV_cRegedit::Get_Event_playTime(), s.expectTime);
    EXPECT_EQ(QV_cRegedit::Get_Event_Key(), s.expectKey);
  }
  QV_cRegedit::Set_MessageBeep(3);
  EXPECT_EQ(QV_cRegedit::Get_MessageBeep(), 3);
}

}  // namespace
