// Closing the program is for good: these tests run in their own process.
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "bus_fixture.h"

namespace {

TEST(MessageBusClose, WorkerWaitEndsAtCloseAndNothingIsDeliveredAfterwards) {
  Deliveries().clear();
  ProbeWindow a("a");
  a.OnInitDialog();
  std::atomic<bool> returned{false};
  // The UI thread does not pump: the worker's broadcast waits until the close.
  std::thread worker([&] {
    QV_cUserDB::QVMessage(7813, 0, 0);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(returned);
  QV_cUserDB::CloseProgram();
  worker.join();
  QCoreApplication::processEvents();
  for (int msg : {7813, 7808, 20001}) QV_cUserDB::QVMessage(msg, 0, 0);
  EXPECT_TRUE(Deliveries().empty());
  EXPECT_TRUE(QV_cUserDB::IsClosing());
}

}  // namespace
