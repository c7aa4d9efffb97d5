// Adding, editing and deleting DVR entries, and the lookups around them.
#include <QComboBox>

#include "site_db_fixture.h"

namespace {

// Each test starts with three groups: the schema's top group at index 0, North at 1 and South at
// 2. The two AddGroupRow calls also write group map rows keyed g-n and g-s, which site map rows
// use as their parent.
class DvrTest : public SiteDbTest {
 protected:
  // The groups must be in the file before a test calls Open, because the store reads groups and
  // sites when it opens.
  void SetUp() override {
    SiteDbTest::SetUp();
    AddGroupRow("North", "g-n");
    AddGroupRow("South", "g-s");
  }
  static std::vector<int> Ids(const QV_cUserDB& db) {
    std::vector<int> ids;
    for (int i = 0; i < db.GetUserCount(); ++i) ids.push_back(db.GetInfo_s(i)->GetID());
    return ids;
  }
};

// Dock already sits in South and loads as ID 0. The new North site is placed ahead of it at flat
// index 0, and GetInfo(1, 0) must return the very same object.
TEST_F(DvrTest, InsertDvrWritesBothRowsAndPlacesTheSiteInItsGroup) {
  AddSiteRow("South", "Dock", "k-dock");
  QV_cUserDB& db = Open();
  // The name and password hold both kinds of quote, so the test can check that the stored and
  // reloaded text is unchanged.
  NewDvr dvr(1, "North", "Gate's \"A\"", "admin", "p@ss'w\"d");
  ASSERT_TRUE(db.InsertDvr(dvr.f));
  ASSERT_EQ(db.GetUserCount(), 2);
  QV_cUserInfo* site = db.GetInfo_s(0);  // behind group 1, ahead of group 2
  EXPECT_EQ(site, db.GetInfo(1, 0));
  // Dock holds ID 0, so the lowest free ID is 1.
  EXPECT_EQ(site->GetID(), 1);
  // f[8] is "TR9716". The lookup test shows that "tr9716" also maps to kind "3", so letter case
  // does not matter here.
  EXPECT_EQ(site->m_strKind, "3");
  EXPECT_EQ(site->m_nCmdPort, 8000);
  EXPECT_EQ(site->m_strPassword, "p@ss'w\"d");
  const QString key = site->m_strNID;
  // The key is looked up in upper case and still finds the site, so GetInfo by key ignores letter
  // case. SetDvrInfo does not.
  EXPECT_EQ(db.GetInfo(key.toUpper()), site);
  // The fixture's window has counted one UM_SITES_CHANGED broadcast.
  EXPECT_EQ(sitesChanged_.count, 1);

  const auto row = Rows("SELECT nDvrKind, strGroupName, strName, strAdress, strId, strPwd, nCmdPort, nDataPort "
                        "FROM UserInfo WHERE str_nID = ?", {key});
  ASSERT_EQ(row.size(), 1u);
  // strAdress comes from f[3] and nDataPort from f[9]. The kind column holds the kind number, not
  // the model text.
  EXPECT_EQ(row[0], (SqlRow{"3", "North", "Gate's \"A\"", "dvr.example", "admin", "p@ss'w\"d", "8000", "1"}));
  const auto map = Rows("SELECT strGName, strOName, str_pID, strX, strY, strAngle, strImgPath FROM MapInfo "
                        "WHERE str_nID = ?", {key});
  ASSERT_EQ(map.size(), 1u);
  // The parent is North's map key g-n. The image path is not f[0] ("map.bmp").
  EXPECT_EQ(map[0], (SqlRow{"North", "Gate's \"A\"", "g-n", "0.1", "0.2", "0.", "Insert New Path"}));

  QString info[7];
  // The seven strings are read by site key: index 0 is the group name and index 5 is the kind
  // number.
  QV_cUserDB::GetDvrInfo(key, info);
  EXPECT_EQ(info[0], "North");
  EXPECT_EQ(info[5], "3");
}

// Each refusal tells the operator exactly one notice. Group 0 is the top group, which takes no
// sites, and group 3 does not exist because only 0 to 2 are loaded.
TEST_F(DvrTest, InsertDvrRefusesWhatCannotBeStoredOrSent) {
  QV_cUserDB& db = Open();
  struct Case {
    NewDvr dvr;
    const char* why;
  } refused[] = {
      {NewDvr(1, "North", "A", "us er", "pw"), "blank in the user ID"},
      {NewDvr(1, "North", "A", "user", "p\nw"), "line break in the password"},
      {NewDvr(1, "North", "A", "user", "p\tw"), "tab in the password"},
      {NewDvr(1, "North", "A", "user", "pw "), "trailing blank"},
      {NewDvr(0, "00-517-3920", "A"), "top level"},
      {NewDvr(3, "Nowhere", "A"), "no such group"},
  };
  // notices_ is cleared before each case so the count belongs to that case alone. Notices() runs
  // the event queue first, because notices are posted.
  for (Case& c : refused) {
    notices_.clear();
    EXPECT_FALSE(db.InsertDvr(c.dvr.f)) << c.why;
    EXPECT_EQ(Notices().size(), 1u) << c.why;
  }
  // Permission "2" is not the administrator's "1" that the fixture logs on with, so even a valid
  // entry is refused.
  const QString row[3] = {"op", "", "2"};
  QV_cUserDB::SetLogOn(row);
  NewDvr fine(1, "North", "A");
  EXPECT_FALSE(db.InsertDvr(fine.f));
  EXPECT_EQ(db.GetUserCount(), 0);
  EXPECT_EQ(Rows("SELECT count(*) FROM UserInfo")[0][0], "0");
  // The three map rows are the top group's row (key "0") and the two group rows from SetUp, so no
  // map row was added.
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo")[0][0], "3");
}

// With MapInfo gone, the map row cannot be written. The store must end with no site, no user row
// and no broadcast.
TEST_F(DvrTest, ARefusedMapRowLeavesNoHalfEntry) {
  QV_cUserDB& db = Open();
  Sql().ExecScript("DROP TABLE MapInfo");
  NewDvr dvr(1, "North", "Gate");
  EXPECT_FALSE(db.InsertDvr(dvr.f));
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_EQ(db.GetUserCount(), 0);
  EXPECT_EQ(Rows("SELECT count(*) FROM UserInfo")[0][0], "0");  // rolled back with the map row
  EXPECT_EQ(sitesChanged_.count, 0);
}

// The 126 South sites get IDs 0 to 125 in name order, so deleting South position 5 (s005) frees ID
// 5.
TEST_F(DvrTest, IdsAreTheLowestFreeAndThe128thSiteIsRefused) {
  Sql().Transaction([&] {
    // Zero-padding the names to three digits makes text order match number order, for example s005
    // before s010.
    for (int i = 0; i < 126; ++i) AddSiteRow("South", QString("s%1").arg(i, 3, 10, QChar('0')), QString("k%1").arg(i));
  });
  QV_cUserDB& db = Open();
  ASSERT_EQ(db.GetUserCount(), 126);
  ASSERT_TRUE(db.DeleteDvr(2, 5));  // frees id 5
  NewDvr a(1, "North", "A");
  // The North site reuses ID 5 and goes to flat index 0, because North sorts before South.
  ASSERT_TRUE(db.InsertDvr(a.f));
  EXPECT_EQ(db.GetInfo_s(0)->GetID(), 5);
  NewDvr b(2, "South", "zz");
  // "zz" sorts after s125, so it lands at flat index 126. IDs 0 to 125 are all taken again, so it
  // gets ID 126.
  ASSERT_TRUE(db.InsertDvr(b.f));
  EXPECT_EQ(db.GetInfo_s(126)->GetID(), 126);
  // 127 sites is the limit, so the next insert below is refused with one notice and the table
  // keeps 127 rows.
  ASSERT_EQ(db.GetUserCount(), 127);

  notices_.clear();
  NewDvr c(1, "North", "B");
  EXPECT_FALSE(db.InsertDvr(c.f));
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_EQ(Rows("SELECT count(*) FROM UserInfo")[0][0], "127");
}

// Gate's map row has two child rows, c1 and c2, whose parent is k1. Deleting Gate must remove all
// three and leave Yard's row k2.
TEST_F(DvrTest, DeleteDvrRemovesItsRowsAndMapAfterConfirmation) {
  AddSiteRow("North", "Gate", "k1");
  AddSiteRow("North", "Yard", "k2");
  for (const char* row : {"('k1', 'North', 'Gate', 'g-n')", "('c1', 'North', '1_[01]', 'k1')",
                          "('c2', 'North', '3_[01]', 'k1')", "('k2', 'North', 'Yard', 'g-n')"}) {
    Sql().Exec(std::string("INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID) VALUES ") + row);
  }
  QV_cUserDB& db = Open();
  QV_cUserInfo* gate = db.GetInfo(1, 0);
  // The event slot names Gate's key. Deleting Gate must clear it so it does not name a freed site.
  QV_cRegedit::Add_Event(1, 100, "Gate", gate->m_strNID, 1);

  // The confirm hook answers no, so nothing is removed.
  confirm_ = false;
  EXPECT_FALSE(db.DeleteDvr(1, 0));
  EXPECT_EQ(db.GetUserCount(), 2);

  confirm_ = true;
  ASSERT_TRUE(db.DeleteDvr(1, 0));
  ASSERT_EQ(db.GetUserCount(), 1);
  // Yard moves up to position 0 of North.
  EXPECT_EQ(db.GetInfo(1, 0)->m_strName, "Yard");
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "");
  EXPECT_EQ(Rows("SELECT str_nID FROM UserInfo"), (SqlRows{{"k2"}}));
  EXPECT_EQ(Rows("SELECT str_nID FROM MapInfo ORDER BY str_nID"), (SqlRows{{"0"}, {"g-n"}, {"g-s"}, {"k2"}}));
  EXPECT_FALSE(db.DeleteDvr(1, 1));  // no such site
  // Only the confirmed deletion broadcast. The refused and out-of-range calls did not.
  EXPECT_EQ(sitesChanged_.count, 1);
}

TEST_F(DvrTest, SetDvrInfoUpdatesRowsAndTheSiteWithTheExactKey) {
  AddSiteRow("North", "Gate", "Key1");
  Sql().Exec("INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID) VALUES ('Key1', 'North', 'Gate', 'g-n')");
  QV_cUserDB& db = Open();
  QV_cUserInfo* site = db.GetInfo_s(0);
  // The edit strings are, in order: name, address, command port, user ID, password, model text and
  // data port. "tr630" maps to kind "2".
  const QString edit[7] = {"Gate 2", "10.1.1.1", "9000", "op", "new'pw", "tr630", ""};

  EXPECT_FALSE(db.SetDvrInfo("KEY1", edit));  // rows are matched exactly: nothing changes
  EXPECT_EQ(site->m_strName, "Gate");
  EXPECT_EQ(Rows("SELECT strOName FROM MapInfo WHERE str_nID = 'Key1'")[0][0], "Gate");
  EXPECT_EQ(Rows("SELECT strName FROM UserInfo")[0][0], "Gate");

  ASSERT_TRUE(db.SetDvrInfo("Key1", edit));
  EXPECT_EQ(site->m_strName, "Gate 2");
  EXPECT_EQ(site->m_nCmdPort, 9000);
  EXPECT_EQ(site->m_strKind, "2");
  EXPECT_EQ(site->m_strPassword, "new'pw");
  EXPECT_EQ(Rows("SELECT strName, strAdress, nCmdPort, strId, strPwd, nDvrKind, nDataPort FROM UserInfo")[0],
            (SqlRow{"Gate 2", "10.1.1.1", "9000", "op", "new'pw", "2", ""}));
  EXPECT_EQ(Rows("SELECT strOName FROM MapInfo WHERE str_nID = 'Key1'")[0][0], "Gate 2");

  // The blank in the password is refused, just as InsertDvr refuses it, and the site keeps its
  // last good name.
  const QString spaced[7] = {"Gate 3", "10.1.1.1", "9000", "op", "new pw", "TR630", ""};
  EXPECT_FALSE(db.SetDvrInfo("Key1", spaced));
  EXPECT_EQ(site->m_strName, "Gate 2");
}

// North holds A, B and C at flat indexes 0 to 2, and South holds D and E at 3 and 4.
TEST_F(DvrTest, LookupsByGroupAndPosition) {
  AddSiteRow("North", "A", "k1");
  AddSiteRow("North", "B", "k2");
  AddSiteRow("North", "C", "k3");
  AddSiteRow("South", "D", "k4");
  AddSiteRow("South", "E", "k5");
  QV_cUserDB& db = Open();
  db.GetInfo_s(1)->m_nStatus = 2;
  db.GetInfo_s(2)->m_nStatus = 1;
  // GetInsertNumber(g) gives the flat index just past group g's sites. The top group is empty, so
  // it gives 0. North ends at 3 and South at 5.
  EXPECT_EQ(db.GetInsertNumber(0), 0);
  EXPECT_EQ(db.GetInsertNumber(1), 3);
  EXPECT_EQ(db.GetInsertNumber(2), 5);
  EXPECT_EQ(db.GetGroupCount_Con(1), 1);
  EXPECT_EQ(db.GetInfoCount(1, 0), 2);
  EXPECT_EQ(db.GetInfoCount(1, 1), 4);
  EXPECT_EQ(db.GetInfoCount(1, 2), 3);
  EXPECT_EQ(db.GetInfoCount(1, 3), 0);
  EXPECT_EQ(db.GetInfo(2, 1)->m_strName, "E");
  // There is no group 3. GetInfo(int) reads the flat list, where index 4 is E.
  EXPECT_EQ(db.GetInfo(3, 0), nullptr);
  EXPECT_EQ(db.GetInfo(-1), nullptr);
  EXPECT_EQ(db.GetInfo(4)->m_strName, "E");
  EXPECT_EQ(QV_cUserDB::GetDvrKind("tr9716"), "3");
  // An unknown model returns an error text instead of a kind. Passing that text back to
  // GetDvrKind_s returns its own failure text.
  EXPECT_EQ(QV_cUserDB::GetDvrKind("TR410"), "DB Error[QV_cUserDB::GetDvrKind]");
  EXPECT_EQ(QV_cUserDB::GetDvrKind_s("1"), "TR520");
  EXPECT_EQ(QV_cUserDB::GetDvrKind_s("DB Error[QV_cUserDB::GetDvrKind]"), "Failure [QV_cUserDB::GetDvrKind_s]");
  // Each call to GetIdentID gives a new value.
  EXPECT_NE(QV_cUserDB::GetIdentID(), QV_cUserDB::GetIdentID());
}

// The store loads at most 127 sites, so the box shows "ALL" and then s000 to s126, with "ALL"
// selected.
TEST_F(DvrTest, DvrChoiceBoxesShowAllThenTheFirst127Names) {
  Sql().Transaction([&] {
    for (int i = 0; i < 130; ++i) AddSiteRow("South", QString("s%1").arg(i, 3, 10, QChar('0')), QString("k%1").arg(i));
  });
  QComboBox box;
  QV_cUserDB& db = Open();
  db.GetDvrInfo(&box, nullptr);
  ASSERT_EQ(box.count(), 128);
  EXPECT_EQ(box.itemText(0), "ALL");
  EXPECT_EQ(box.itemText(1), "s000");
  EXPECT_EQ(box.itemText(127), "s126");
  EXPECT_EQ(box.currentIndex(), 0);

  std::filesystem::remove(DbFile());
  QV_cUserDB& offline = Open();
  offline.GetDvrInfo(&box, nullptr);
  // The box is reused, so a count of 1 shows that it is cleared before being filled.
  EXPECT_EQ(box.count(), 1);  // "ALL" alone
}

// Both windows join the bus, and CloseLive must take each one off, even for site 5, which does not
// exist. The fixture's window stays on and still counts the broadcast.
TEST_F(DvrTest, CloseLiveMarksTheSiteAndTheWindowLeavesTheBus) {
  AddSiteRow("North", "A", "k1");
  QV_cUserDB& db = Open();
  CountingWindow live(UM_SITES_CHANGED);
  CountingWindow stray(UM_SITES_CHANGED);
  QV_cUserDB::SetRegedit(&live);
  QV_cUserDB::SetRegedit(&stray);
  db.CloseLive(&live, 0);
  db.CloseLive(&stray, 5);  // no such site: the window still leaves
  EXPECT_EQ(db.GetInfo_s(0)->m_bLiveClosed, 1);
  QV_cUserDB::QVMessage(UM_SITES_CHANGED, 0, 0);
  EXPECT_EQ(live.count + stray.count, 0);
  EXPECT_EQ(sitesChanged_.count, 1);
}

// The selection list is shared static state with no fixture, so it is cleared first. Removing at
// index 2 with two entries, or at -1, is ignored.
TEST(SharedSelection, OutOfRangeReadsMinusOneAndChangesNothing) {
  QV_cUserDB::SetArrRemoveAll();
  QV_cUserDB::SetArrAdd(7);
  QV_cUserDB::SetArrAdd(9);
  QV_cUserDB::SetArrRemoveAt(2);
  QV_cUserDB::SetArrRemoveAt(-1);
  const struct {
    int k;
    int value;
  } table[] = {{0, 7}, {1, 9}, {2, -1}, {-1, -1}};
  for (const auto& row : table) EXPECT_EQ(QV_cUserDB::GetArrValue(row.k), row.value) << row.k;
  // Removing index 0 shifts 9 down to index 0.
  QV_cUserDB::SetArrRemoveAt(0);
  EXPECT_EQ(QV_cUserDB::GetArrCount(), 1);
  EXPECT_EQ(QV_cUserDB::GetArrValue(0), 9);
  QV_cUserDB::SetArrRemoveAll();
  EXPECT_EQ(QV_cUserDB::GetArrValue(0), -1);
}

// The point's x picks live (0) or playback (1), and y picks the channel. Selecting a channel
// clears other sites' echo flags, and selecting it again turns it off.
TEST_F(DvrTest, SelectEchoKeepsOneChannelOfOneSite) {
  AddSiteRow("North", "A", "k1");
  AddSiteRow("North", "B", "k2");
  QV_cUserDB& db = Open();
  QV_cUserInfo* a = db.GetInfo_s(0);
  QV_cUserInfo* b = db.GetInfo_s(1);
  b->m_bSearchEcho[3] = 1;
  const QPoint live2(0, 2);
  db.SetSelectEcho(a, &live2);
  EXPECT_EQ(a->m_bLiveEcho[2], 1);
  EXPECT_EQ(b->m_bSearchEcho[3], 0);
  db.SetSelectEcho(a, &live2);
  EXPECT_EQ(a->m_bLiveEcho[2], 0);

  a->m_bLiveEcho[1] = 1;
  // With m_bSearch[0] at 0, selecting playback channel 0 is refused, and m_bEchoResult reports the
  // refusal.
  a->m_bSearch[0] = 0;
  const QPoint playback0(1, 0);
  db.SetSelectEcho(a, &playback0);
  EXPECT_EQ(a->m_bEchoResult, 0);
  EXPECT_EQ(a->m_bLiveEcho[1], 1);  // a refused choice changes no flag
  const QPoint outOfRange(0, 16);
  db.SetSelectEcho(a, &outOfRange);
  EXPECT_EQ(a->m_bEchoResult, 0);
}

}  // namespace
