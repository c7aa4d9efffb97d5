// Creating, renaming and deleting groups.
#include "site_db_fixture.h"

namespace {

// Lists the group names in index order, top group first.
std::vector<QString> Groups() {
  std::vector<QString> names;
  for (int g = 0; g < QV_cUserDB::GetGroupCount(); ++g) names.push_back(QV_cUserDB::GetGroupName_s(g));
  return names;
}

// Quotes in the name must survive, and creating the group broadcasts once. Group map rows use
// parent "-1", and the image path goes into both the map row and [Group].strMap.
TEST_F(SiteDbTest, CreateGroupStoresGroupAndMapRowAndRefusesCaseVariants) {
  Open();
  const QString quoted = "O'Brien \"North\"";
  ASSERT_TRUE(QV_cUserDB::CreateGroup(quoted, "/maps/n.bmp"));
  EXPECT_EQ(Groups(), (std::vector<QString>{"00-517-3920", quoted}));
  EXPECT_EQ(sitesChanged_.count, 1);
  const auto map = Rows("SELECT strGName, strOName, str_pID, strX, strY, strAngle, strImgPath FROM MapInfo "
                        "WHERE str_pID = '-1'");
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map[0], (SqlRow{quoted, quoted, "-1", "0.1", "0.2", "0.", "/maps/n.bmp"}));
  EXPECT_EQ(Rows("SELECT strMap FROM [Group] WHERE strName = ?", {quoted})[0][0], "/maps/n.bmp");

  // Each refusal must produce exactly this notice: a case-only duplicate, an empty name, a leading
  // digit or a leading blank.
  struct Case {
    const char* name;
    const char* notice;
  } refused[] = {
      {"o'brien \"NORTH\"", "Same group name is already existed."},
      {"", "GROUP Name Error"},
      {"9 Yard", "First Character Error"},
      {" North", "First Character Error"},
  };
  for (const Case& c : refused) {
    notices_.clear();
    EXPECT_FALSE(QV_cUserDB::CreateGroup(c.name, "")) << c.name;
    EXPECT_EQ(Notices(), std::vector<QString>{c.notice}) << c.name;
  }
  EXPECT_EQ(QV_cUserDB::GetGroupCount(), 2);
  EXPECT_EQ(Rows("SELECT count(*) FROM [Group]")[0][0], "2");
}

// Renaming is refused for South in other letters, for North's own unchanged name and for a name
// starting with a digit. That makes one notice each.
TEST_F(SiteDbTest, RenameGroupFollowsTheCreationRules) {
  AddGroupRow("North", "g-n");
  AddGroupRow("South", "g-s");
  AddSiteRow("North", "Gate", "k1");
  Sql().Exec("INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID) VALUES ('k1', 'North', 'Gate', 'g-n')");
  QV_cUserDB& db = Open();
  const QString north = "North";

  for (const QString& taken : {QString("south"), QString("North"), QString("1st")}) {
    EXPECT_FALSE(db.ChangeUserInfo(&north, &taken)) << taken.toStdString();
  }
  EXPECT_EQ(Notices().size(), 3u);
  EXPECT_EQ(Groups(), (std::vector<QString>{"00-517-3920", "North", "South"}));

  const QString renamed = "Nor'th";
  // The renamed group keeps index 1. Its sites, its [Group] row, its map row's object name and the
  // sites' map rows all take the new name, while site names stay as they are.
  ASSERT_TRUE(db.ChangeUserInfo(&north, &renamed));
  EXPECT_EQ(QV_cUserDB::GetGroupName_s(1), renamed);  // same index
  EXPECT_EQ(db.GetInfo(1, 0)->m_strGroup, renamed);
  EXPECT_EQ(Rows("SELECT strGroupName FROM UserInfo")[0][0], renamed);
  EXPECT_EQ(Rows("SELECT count(*) FROM [Group] WHERE strName = ?", {renamed})[0][0], "1");
  EXPECT_EQ(Rows("SELECT strOName FROM MapInfo WHERE str_nID = 'g-n'")[0][0], renamed);
  EXPECT_EQ(Rows("SELECT strGName, strOName FROM MapInfo WHERE str_nID = 'k1'")[0], (SqlRow{renamed, "Gate"}));

  const QString caseOnly = "NOR'TH";  // its own name in other letters
  // A case-only change of a group's own name is accepted, even though the identical name was
  // refused above.
  EXPECT_TRUE(db.ChangeUserInfo(&renamed, &caseOnly));
  EXPECT_EQ(QV_cUserDB::GetGroupName_s(1), caseOnly);
}

// Yard's group is stored as "north" and the child map row's group as "NORTH". Letter case must not
// stop either from being deleted with North.
TEST_F(SiteDbTest, DeleteGroupRemovesItsSitesAndRowsAfterConfirmation) {
  AddGroupRow("North", "g-n");
  AddGroupRow("South", "g-s");
  AddSiteRow("North", "Gate", "k1");
  AddSiteRow("north", "Yard", "k2");  // stored with other letters: same group
  AddSiteRow("South", "Dock", "k3");
  Sql().Exec("INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID) VALUES ('k1', 'North', 'Gate', 'g-n')");
  Sql().Exec("INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID) VALUES ('c1', 'NORTH', '1_[01]', 'k1')");
  QV_cUserDB& db = Open();
  QV_cRegedit::Add_Event(1, 100, "Gate", db.GetInfo(1, 0)->m_strNID, 1);

  confirm_ = false;
  // DeleteGroup's index skips the top group, so 0 names North, which GetGroupName_s lists at 1.
  EXPECT_FALSE(db.DeleteGroup(0));
  EXPECT_EQ(db.GetUserCount(), 3);
  EXPECT_EQ(Rows("SELECT count(*) FROM UserInfo")[0][0], "3");

  confirm_ = true;
  ASSERT_TRUE(db.DeleteGroup(0));
  EXPECT_EQ(Groups(), (std::vector<QString>{"00-517-3920", "South"}));
  ASSERT_EQ(db.GetUserCount(), 1);
  EXPECT_EQ(db.GetInfo_s(0)->m_strName, "Dock");
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "");
  EXPECT_EQ(Rows("SELECT str_nID FROM UserInfo"), (SqlRows{{"k3"}}));
  EXPECT_EQ(Rows("SELECT strName FROM [Group] ORDER BY strName"), (SqlRows{{"00-517-3920"}, {"South"}}));
  // Only the top group's map row "0" and South's row g-s remain.
  EXPECT_EQ(Rows("SELECT str_nID FROM MapInfo ORDER BY str_nID"), (SqlRows{{"0"}, {"g-s"}}));
  EXPECT_EQ(sitesChanged_.count, 1);
}

TEST_F(SiteDbTest, DeleteGroupOutOfRangeChangesNothing) {
  AddGroupRow("North", "g-n");
  QV_cUserDB& db = Open();
  // With groups top and North, only 0 is valid: -1 would reach the top group and 1 is past the
  // end.
  for (int i : {-1, 1}) {  // the top group cannot go; 1 is the count less one
    notices_.clear();
    EXPECT_FALSE(db.DeleteGroup(i));
    EXPECT_EQ(Notices(), std::vector<QString>{"Delete Group Error Code = 0x01"});
  }
  EXPECT_EQ(QV_cUserDB::GetGroupCount(), 2);
}

TEST_F(SiteDbTest, GroupChangesNeedAnAdministrator) {
  AddGroupRow("North", "g-n");
  QV_cUserDB& db = Open();
  const QString north = "North", west = "West";
  // Each logon replaces the last one. Only the administrator's "1" that the fixture uses may
  // create, rename or delete groups.
  for (const char* permission : {"2", "3", ""}) {
    const QString row[3] = {"op", "", permission};
    QV_cUserDB::SetLogOn(row);
    EXPECT_FALSE(QV_cUserDB::CreateGroup("East", "")) << permission;
    EXPECT_FALSE(db.ChangeUserInfo(&north, &west)) << permission;
    EXPECT_FALSE(db.DeleteGroup(0)) << permission;
  }
  EXPECT_EQ(Groups(), (std::vector<QString>{"00-517-3920", "North"}));
  EXPECT_EQ(Rows("SELECT count(*) FROM [Group]")[0][0], "2");
}

}  // namespace
