// Sites are shared with the workers that walk the site list: a site deleted
// while a worker holds it stays whole until the worker lets go, and is then
// freed on the user-interface thread (where its end is announced).
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pump.h"
#include "site_db_fixture.h"

namespace {

TEST_F(SiteDbTest, DeletedSiteHeldByAWorkerIsFreedOnTheUserInterfaceThreadAfterIt) {
  AddGroupRow("North", "g-n");
  AddSiteRow("North", "Gate", "k1");
  AddSiteRow("North", "Yard", "k2");
  QV_cUserDB& db = Open();
  auto sites = db.GetSites();
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[0]->m_strName, "Gate");
  EXPECT_EQ(sites[1]->m_strName, "Yard");

  std::thread::id freedOn;
  QV_cUserInfo::AddGoneListener(this, [&](QV_cUserInfo*) { freedOn = std::this_thread::get_id(); });
  std::shared_ptr<QV_cUserInfo> held = std::move(sites[0]);
  sites.clear();
  std::mutex mutex;
  std::condition_variable cv;
  bool deleted = false;
  QString nameSeen;
  std::thread worker([&, held = std::move(held)]() mutable {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return deleted; });
    nameSeen = held->m_strName;  // after the deletion: still whole
    held.reset();                // the last holder: freeing is handed to the UI thread
  });
  ASSERT_TRUE(db.DeleteDvr(1, 0));
  EXPECT_EQ(db.GetUserCount(), 1);
  {
    std::lock_guard lock(mutex);
    deleted = true;
  }
  cv.notify_all();
  worker.join();
  EXPECT_EQ(nameSeen, "Gate");
  EXPECT_EQ(freedOn, std::thread::id()) << "not freed on the worker";
  ASSERT_TRUE(PumpUntil([&] { return freedOn != std::thread::id(); }));
  EXPECT_EQ(freedOn, std::this_thread::get_id());
  QV_cUserInfo::RemoveGoneListener(this);
}

}  // namespace
