// Opening the site database and loading groups and sites.
#include <sys/stat.h>

#include "site_db_fixture.h"

namespace {

TEST_F(SiteDbTest, MissingDatabaseLeavesTheStoreNotReadyAndCreatesNoFile) {
  std::filesystem::remove(DbFile());
  QV_cUserDB& db = Open();
  EXPECT_FALSE(db.IsReady());
  EXPECT_FALSE(std::filesystem::exists(DbFile()));
  EXPECT_EQ(QV_cUserDB::GetConnection(), nullptr);
  EXPECT_EQ(db.GetUserCount(), 0);
  EXPECT_EQ(QV_cUserDB::GetGroupCount(), 0);
  EXPECT_EQ(QV_cUserDB::GetPermision(), 0);  // logged on, yet nothing can change
  EXPECT_FALSE(QV_cUserDB::CreateGroup("North", ""));
  NewDvr dvr(1, "North", "Gate");
  EXPECT_FALSE(db.InsertDvr(dvr.f));
  EXPECT_EQ(QV_cUserDB::LogOn("admin", "pw"), QV_eLogOn::NoDatabase);
}

TEST_F(SiteDbTest, SchemaGivesTheTopGroupOnly) {
  QV_cUserDB& db = Open();
  ASSERT_TRUE(db.IsReady());
  ASSERT_EQ(QV_cUserDB::GetGroupCount(), 1);
  EXPECT_EQ(QV_cUserDB::GetGroupName_s(0), "00-517-3920");
  EXPECT_EQ(db.GetUserCount(), 0);
}

TEST_F(SiteDbTest, SitesLoadInGroupThenNameOrderUpTo127) {
  AddGroupRow("beta", "g-b");
  AddGroupRow("Alpha", "g-a");
  Sql().Transaction([&] {
    for (int i = 0; i < 200; ++i) {
      // Two groups, names given out of order; letter case must not split a group.
      const QString group = i % 2 ? "beta" : "Alpha";
      AddSiteRow(group, QString("dvr%1").arg(199 - i, 3, 10, QChar('0')), QString("k%1").arg(i));
    }
  });
  QV_cUserDB& db = Open();
  ASSERT_TRUE(db.IsReady());
  ASSERT_EQ(QV_cUserDB::GetGroupCount(), 3);
  EXPECT_EQ(QV_cUserDB::GetGroupName_s(1), "Alpha");  // names order ignoring case
  EXPECT_EQ(QV_cUserDB::GetGroupName_s(2), "beta");
  ASSERT_EQ(db.GetUserCount(), 127);
  for (int i = 0; i < 127; ++i) {
    EXPECT_EQ(db.GetInfo_s(i)->GetID(), i);
    if (i > 0) {
      const QV_cUserInfo* a = db.GetInfo_s(i - 1);
      const QV_cUserInfo* b = db.GetInfo_s(i);
      EXPECT_TRUE(a->m_strGroup < b->m_strGroup || (a->m_strGroup == b->m_strGroup && a->m_strName < b->m_strName))
          << i;
    }
  }
  EXPECT_EQ(db.GetGroupCount(1), 100);  // all of Alpha, then 27 of beta
  EXPECT_EQ(db.GetGroupCount(2), 27);
  EXPECT_EQ(db.GetInfo(2, 0), db.GetInfo_s(100));
  EXPECT_EQ(Rows("SELECT count(*) FROM UserInfo")[0][0], "200");  // the rest stays in the table
}

TEST_F(SiteDbTest, NullColumnsReadAsEmptyAndPortZero) {
  AddGroupRow("North", "g-n");
  Sql().Exec("INSERT INTO UserInfo (strGroupName, strName, str_nID) VALUES ('North', 'Bare', 'k1')");
  QV_cUserDB& db = Open();
  ASSERT_EQ(db.GetUserCount(), 1);
  const QV_cUserInfo* site = db.GetInfo_s(0);
  EXPECT_EQ(site->m_nCmdPort, 0);
  EXPECT_EQ(site->m_strAddress, "");
  EXPECT_EQ(site->m_strKind, "");
  EXPECT_EQ(site->GetLimitCh(), 4);
  EXPECT_EQ(site->m_nLastReport[0], -1);
}

TEST_F(SiteDbTest, OpeningRestrictsTheFileAndItsLogFilesToTheirOwner) {
  const std::string db = DbFile().string();
  const std::string files[] = {db, db + "-wal", db + "-shm"};
  Sql();  // the installed file is in WAL mode
  for (const bool leftOver : {false, true}) {
    store_.reset();
    sql_.reset();  // the last connection closed: SQLite removed the log files
    ::chmod(db.c_str(), 0644);
    if (leftOver) {
      // Another connection keeps log files that all may read.
      Sql().Exec("INSERT INTO [Group] (strName, strMap) VALUES ('x', '')");
      for (const auto& f : files) ::chmod(f.c_str(), 0644);
    }
    Open();
    for (const auto& f : files) {
      struct stat st {};
      ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << f << (leftOver ? " (left over)" : " (made by the opening)");
    }
  }
}

TEST_F(SiteDbTest, DestroyForgetsSitesGroupsAndWindows) {
  AddGroupRow("North", "g-n");
  AddSiteRow("North", "Gate", "k1");
  QV_cUserDB& db = Open();
  ASSERT_EQ(db.GetUserCount(), 1);
  QV_cRegedit::Add_Event(1, 100, "Gate", db.GetInfo_s(0)->m_strNID, 1);
  db.Destroy();
  EXPECT_EQ(db.GetUserCount(), 0);
  EXPECT_EQ(QV_cUserDB::GetGroupCount(), 0);
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "");  // the slot named a freed site
  QV_cUserDB::QVMessage(UM_SITES_CHANGED, 0, 0);
  EXPECT_EQ(sitesChanged_.count, 0);
}

TEST_F(SiteDbTest, OnlyTheOpenedObjectClearsTheSharedLists) {
  AddGroupRow("North", "g-n");
  Open();
  {
    QV_cUserDB never;  // never opened: its end is its own
    QV_cUserDB destroyed;
    destroyed.Destroy();
  }
  QV_cUserDB::QVMessage(UM_SITES_CHANGED, 0, 0);
  EXPECT_EQ(sitesChanged_.count, 1);
  EXPECT_EQ(QV_cUserDB::GetGroupCount(), 2);

  Open();  // the next object opens before the previous one ends
  EXPECT_EQ(QV_cUserDB::GetGroupCount(), 2);
  EXPECT_NE(QV_cUserDB::GetConnection(), nullptr);
  store_.reset();
  EXPECT_EQ(QV_cUserDB::GetGroupCount(), 0);
  EXPECT_EQ(QV_cUserDB::GetConnection(), nullptr);
}

}  // namespace
