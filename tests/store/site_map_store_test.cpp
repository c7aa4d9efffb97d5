// The site maps: making and repairing maps, lookups by group name, the order
// elements load in, saving a moved element, and the rights a change needs.
#include <QRect>
#include <array>
#include <set>

#include "site_db_fixture.h"

namespace {

const QRect kMap(0, 0, 800, 600);

class SiteMapTest : public SiteDbTest {
 protected:
  void AddMapRow(const QString& key, const QString& group, const QString& name, const QString& parent,
                 const QString& x = "0.50000", const QString& y = "0.50000", const SqlValue& path = QString()) {
    Sql().Exec(
        "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
        "VALUES (?, ?, ?, ?, ?, ?, '0.', ?)",
        {key, group, name, parent, x, y, path});
  }
  void AddGroupOnly(const QString& name) {
    Sql().Exec("INSERT INTO [Group] (strName, strMap) VALUES (?, '')", {name});
  }
  // The 36 names of a DVR map, in load order.
  static std::vector<QString> SiteMapNames() {
    std::vector<QString> names;
    for (int i = 1; i <= 16; ++i) names.push_back(QString::asprintf("1_[%02d]", i));
    for (int i = 1; i <= 4; ++i) names.push_back(QString::asprintf("2_[%02d]", i));
    for (int i = 1; i <= 16; ++i) names.push_back(QString::asprintf("3_[%02d]", i));
    return names;
  }
  void AddSiteMapRows(const QString& site, int count) {
    const auto names = SiteMapNames();
    for (int i = 0; i < count; ++i) {
      const QString name = i < 36 ? names[std::size_t(i)] : QString::asprintf("3_[%02d]", i - 19);
      AddMapRow(site + "-c" + QString::number(i), "Alpha", name, site);
    }
  }
  std::vector<QString> Loaded(QString QV_cMapElement::*field) {
    std::vector<QString> out;
    for (const auto& e : *store_->GetMapPtr()) out.push_back((*e).*field);
    return out;
  }
  std::vector<QString> LoadedKeys() { return Loaded(&QV_cMapElement::str_nID); }
  std::vector<QString> LoadedNames() { return Loaded(&QV_cMapElement::strOName); }
  // Key, name, x, y, group, angle, path of the rows under parent, by name.
  SqlRows RowsUnder(const QString& parent) {
    return Rows("SELECT str_nID, strOName, strX, strY, strGName, strAngle, strImgPath FROM MapInfo WHERE str_pID = ? "
                "ORDER BY strOName",
                {parent});
  }
};

TEST_F(SiteMapTest, DvrMapWithoutExactly36RowsIsMadeAfresh) {
  AddGroupRow("Alpha", "g-a");
  struct Case {
    const char* site;
    int rows;
  } cases[] = {{"s00", 0}, {"s35", 35}, {"s36", 36}, {"s37", 37}};
  for (const Case& c : cases) {
    AddSiteRow("Alpha", c.site, c.site);
    AddSiteMapRows(c.site, c.rows);
  }
  QV_cUserDB& db = Open();
  // Name, x, y of the default places.
  const std::vector<std::array<const char*, 3>> places = {
      {"1_[01]", "0.09000", "0.09000"}, {"1_[16]", "0.09000", "0.91500"}, {"2_[01]", "0.18000", "0.09000"},
      {"2_[04]", "0.18000", "0.25500"}, {"3_[01]", "0.18000", "0.43000"}, {"3_[02]", "0.38000", "0.10000"},
      {"3_[06]", "0.38000", "0.78000"}, {"3_[07]", "0.58000", "0.10000"}, {"3_[16]", "0.78000", "0.78000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    db.GetMapInfo(db.GetInfo(QString(c.site)), 1);
    EXPECT_EQ(LoadedNames(), SiteMapNames());
    const SqlRows rows = RowsUnder(c.site);
    ASSERT_EQ(rows.size(), 36u);
    std::vector<QString> storedKeys;
    for (const SqlRow& row : rows) storedKeys.push_back(row[0]);
    EXPECT_EQ(LoadedKeys(), storedKeys);  // the loaded elements are the stored rows
    if (c.rows == 36) {
      for (const SqlRow& row : rows) EXPECT_EQ(row[2], "0.50000");  // kept in place
      EXPECT_EQ(storedKeys.front(), QString(c.site) + "-c0");
      continue;
    }
    EXPECT_EQ(std::set<QString>(storedKeys.begin(), storedKeys.end()).size(), 36u);
    EXPECT_FALSE(storedKeys.front().startsWith(c.site));
    for (const auto& p : places) {
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const SqlRow& r) { return r[1] == p[0]; });
      ASSERT_NE(row, rows.end()) << p[0];
      EXPECT_EQ((SqlRow{(*row)[2], (*row)[3], (*row)[4], (*row)[5], (*row)[6]}),
                (SqlRow{p[1], p[2], "Alpha", "0.", "Insert New Path"}))
          << p[0];
    }
  }
}

TEST_F(SiteMapTest, TopMapRepairKeepsGroupElementsAndTheirDvrElements) {
  AddGroupOnly("Alpha");
  AddGroupOnly("Beta");  // no group element
  AddGroupOnly("Gamma");
  AddMapRow("g-a", "Alpha", "Alpha", "-1", "0.70000", "0.60000", QString("alpha.bmp"));
  AddMapRow("g-a2", "Alpha", "ALPHA", "-1");  // a second element of the same group
  AddMapRow("g-x", "Gone", "Gone", "-1");     // an element of no group
  AddMapRow("g-c", "Gamma", "Gamma", "-1", "0.30000", "0.30000", QString("gamma.bmp"));
  AddSiteRow("Alpha", "Door", "k-a1");
  AddSiteRow("Alpha", "Yard", "k-a2");
  AddSiteRow("Beta", "Bay", "k-b1");
  AddMapRow("k-a1", "Alpha", "Door", "g-a");
  AddMapRow("k-a2", "Alpha", "Yard", "g-a2");      // hangs under the duplicate
  AddMapRow("k-b1", "Beta", "Bay", "DB_ERROR");    // stored while Beta had no element
  QV_cUserDB& db = Open();

  db.GetMapInfo(nullptr, 0);
  EXPECT_EQ(LoadedNames(), (std::vector<QString>{"Alpha", "Beta", "Gamma"}));
  const auto& top = *db.GetMapPtr();
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ((SqlRow{top[0]->str_nID, top[0]->strX, top[0]->strY, top[0]->strImgPath}),
            (SqlRow{"g-a", "0.70000", "0.60000", "alpha.bmp"}));
  EXPECT_EQ((SqlRow{top[1]->strX, top[1]->strY, top[1]->strImgPath}),
            (SqlRow{"0.18900", "0.10000", "Insert New Path"}));  // the place of the second group
  EXPECT_EQ(top[2]->strImgPath, "gamma.bmp");
  const QString betaKey = top[1]->str_nID;
  const SqlRows groups = RowsUnder("-1");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ((std::vector<QString>{groups[0][0], groups[1][0], groups[2][0]}),
            (std::vector<QString>{"g-a", betaKey, "g-c"}));

  db.GetMapInfo(nullptr, 1);
  EXPECT_EQ(LoadedKeys(), (std::vector<QString>{"k-a1", "k-a2"}));
  db.GetMapInfo(nullptr, 2);
  EXPECT_EQ(LoadedKeys(), (std::vector<QString>{"k-b1"}));
  db.GetMapInfo(nullptr, 0);  // consistent now: nothing is made again
  EXPECT_EQ(LoadedKeys(), (std::vector<QString>{"g-a", betaKey, "g-c"}));
}

TEST_F(SiteMapTest, GroupNameLookupsSeeOnlyGroupElements) {
  AddGroupOnly("Alpha");
  AddGroupOnly("Beta");
  AddSiteRow("Alpha", "Alpha", "k1");  // a DVR named like its group, stored first
  AddMapRow("k1", "Alpha", "Alpha", "g-a", "0.50000", "0.50000", QString("dvr.bmp"));
  AddMapRow("g-a", "Alpha", "Alpha", "-1", "0.50000", "0.50000", QString("group.bmp"));
  AddMapRow("g-b", "Beta", "Beta", "-1", "0.50000", "0.50000", nullptr);
  QV_cUserDB& db = Open();
  QV_cUserInfo* site = db.GetInfo(QString("k1"));

  EXPECT_EQ(QV_cUserDB::GetParentID(nullptr, 1), "g-a");
  EXPECT_EQ(QV_cUserDB::GetParentID(nullptr, 0), "DB_ERROR");  // the top level has no element
  EXPECT_EQ(QV_cUserDB::GetParentID(site, 1), "k1");
  QString name = "unchanged";
  EXPECT_EQ(QV_cUserDB::GetBGImgPath(1, &name), "group.bmp");
  EXPECT_EQ(name, "Alpha");
  EXPECT_EQ(QV_cUserDB::GetBGImgPath(2, &name), "Insert New Path");  // NULL path
  EXPECT_EQ(QV_cUserDB::GetBGImgPath(0, &name), "Insert New Path");
  EXPECT_EQ(name, "00-517-3920");
  EXPECT_EQ(QV_cUserDB::GetBGImgPath(QString("k1"), &name), "dvr.bmp");
  name = "unchanged";
  EXPECT_EQ(QV_cUserDB::GetBGImgPath(QString("nope"), &name), "DB_ERROR");
  EXPECT_EQ(QV_cUserDB::GetBGImgPath(3, &name), "DB_ERROR");
  EXPECT_EQ(name, "unchanged");

  EXPECT_TRUE(QV_cUserDB::SetBGImgPath(1, "new.bmp"));
  EXPECT_EQ(Rows("SELECT strImgPath FROM MapInfo WHERE str_nID = 'g-a'")[0][0], "new.bmp");
  EXPECT_EQ(Rows("SELECT strImgPath FROM MapInfo WHERE str_nID = 'k1'")[0][0], "dvr.bmp");

  // Renames reach the loaded group element, never the DVR element.
  const QString alpha = "Alpha", delta = "Delta", echo = "Echo";
  db.GetMapInfo(nullptr, 0);
  ASSERT_TRUE(db.ChangeUserInfo(&alpha, &delta));
  db.ChangeMapInfo(&alpha, &delta);
  EXPECT_EQ(LoadedNames(), (std::vector<QString>{"Delta", "Beta"}));
  db.GetMapInfo(nullptr, 1);
  ASSERT_TRUE(db.ChangeUserInfo(&delta, &echo));
  db.ChangeMapInfo(&delta, &echo);
  ASSERT_EQ(db.GetMapPtr()->size(), 1u);
  EXPECT_EQ((SqlRow{db.GetMapPtr()->front()->strOName, db.GetMapPtr()->front()->strGName}), (SqlRow{"Alpha", "Echo"}));
  EXPECT_EQ(Rows("SELECT strOName FROM MapInfo WHERE str_nID = 'k1'")[0][0], "Alpha");

  const QString edit[7] = {"Gate", "10.0.0.2", "8000", "user", "pw", "TR630", "1"};
  ASSERT_TRUE(db.SetDvrInfo("k1", edit));
  EXPECT_EQ(db.GetMapPtr()->front()->strOName, "Gate");
}

TEST_F(SiteMapTest, ElementsLoadInTheOrderTheViewerIndexes) {
  AddGroupRow("Beta", "g-b");
  AddGroupRow("Delta", "g-d");
  AddSiteRow("Beta", "Ann", "k-1");
  AddSiteRow("Beta", "Bob", "k-2");
  AddSiteRow("Beta", "Cid", "k-3");
  AddSiteRow("Delta", "Dan", "k-9");
  // Stored names no longer follow the DVRs' order; one row is another group's DVR.
  AddMapRow("k-3", "Beta", "a-old", "g-b");
  AddMapRow("k-9", "Beta", "b-old", "g-b");
  AddMapRow("k-2", "Beta", "c-old", "g-b");
  AddMapRow("K-1", "Beta", "d-old", "g-b");  // keys match without regard to case
  const auto names = SiteMapNames();
  for (int i = 35; i >= 0; --i) AddMapRow("c" + QString::number(i), "Beta", names[std::size_t(i)], "k-1");
  QV_cUserDB& db = Open();

  db.GetMapInfo(nullptr, 1);
  EXPECT_EQ(LoadedKeys(), (std::vector<QString>{"K-1", "k-2", "k-3"}));
  db.GetMapInfo(db.GetInfo(1, 0), 1);
  EXPECT_EQ(LoadedNames(), names);
  EXPECT_EQ(LoadedKeys().front(), "c0");

  // A group made now comes last in the group list and on the top map.
  ASSERT_TRUE(QV_cUserDB::CreateGroup("Alpha", "a.bmp"));
  db.GetMapInfo(nullptr, 0);
  EXPECT_EQ(LoadedNames(), (std::vector<QString>{"Beta", "Delta", "Alpha"}));
  EXPECT_EQ(RowsUnder("-1").size(), 3u);
}

TEST_F(SiteMapTest, MovingOrTurningAnElementSavesItsRow) {
  AddGroupRow("Alpha", "g-a");
  AddSiteRow("Alpha", "Door", "k1");
  QV_cUserDB& db = Open();
  db.GetMapInfo(db.GetInfo(1, 0), 1);
  ASSERT_EQ(db.GetMapPtr()->size(), 36u);
  QV_cMapElement& camera = *(*db.GetMapPtr())[20];
  const QString key = camera.str_nID;

  camera.SetPos(kMap, QPoint(400, 150));
  camera.SetAngle(kMap, QPoint(600, 150));  // straight to the right
  EXPECT_EQ(Rows("SELECT strX, strY, strAngle FROM MapInfo WHERE str_nID = ?", {key})[0],
            (SqlRow{"0.50000", "0.25000", "720.00000"}));
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo WHERE str_pID = 'k1' AND strX = '0.50000'")[0][0], "1");

  db.Destroy();
  EXPECT_TRUE(db.GetMapPtr()->empty());
}

TEST_F(SiteMapTest, MapChangesNeedTheRightsTheMenusAsk) {
  AddGroupRow("Alpha", "g-a");
  AddGroupOnly("Beta");
  AddSiteRow("Alpha", "Door", "k1");
  AddMapRow("k1", "Alpha", "Door", "g-a", "0.30000", "0.40000");
  const QString user[3] = {"user", "", "2"};
  QV_cUserDB::SetLogOn(user);
  QV_cUserDB& db = Open();
  QV_cUserInfo* site = db.GetInfo(1, 0);

  // Viewing works; repairs are shown but not stored.
  db.GetMapInfo(site, 1);
  EXPECT_EQ(LoadedNames(), SiteMapNames());
  db.GetMapInfo(nullptr, 0);
  EXPECT_EQ(LoadedNames(), (std::vector<QString>{"Alpha", "Beta"}));
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo WHERE str_pID IN ('k1', '-1')")[0][0], "1");
  EXPECT_TRUE(Notices().empty());

  db.GetMapInfo(nullptr, 1);
  ASSERT_EQ(db.GetMapPtr()->size(), 1u);
  QV_cMapElement& dvr = *db.GetMapPtr()->front();
  dvr.SetPos(kMap, QPoint(700, 500));
  dvr.SetPos(kMap, QPoint(710, 510));
  EXPECT_EQ((SqlRow{dvr.strX, dvr.strY}), (SqlRow{"0.30000", "0.40000"}));  // back where the row has it
  EXPECT_EQ(Notices().size(), 1u);  // once per map, not per move

  EXPECT_FALSE(QV_cUserDB::SetBGImgPath(1, "x.bmp"));
  EXPECT_FALSE(QV_cUserDB::SetBGImgPath(QString("k1"), "x.bmp"));
  EXPECT_FALSE(db.CreateMapInfo(&dvr));
  EXPECT_EQ(db.DeleteErrorElements(nullptr, 1), "DB_ERROR");
  EXPECT_FALSE(QV_cUserDB::SetBGImgPath(0, "top.bmp"));  // the top map's too
  QV_cUserDB::SetLogOff();
  EXPECT_FALSE(QV_cUserDB::SetBGImgPath(0, "gone.bmp"));

  EXPECT_EQ(Notices().size(), 7u);
  EXPECT_NE(Rows("SELECT strImgPath FROM MapInfo WHERE str_pID = 'Root'")[0][0], "top.bmp");
  EXPECT_EQ(Rows("SELECT strX, strImgPath FROM MapInfo WHERE str_nID = 'k1'")[0], (SqlRow{"0.30000", ""}));
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo")[0][0], "3");
}

// An address book whose group and DVRs lack their map rows (an older
// program's, or edited by hand): an administrator's group map makes the
// group's element and the DVRs' elements under it, in rows of ten by the
// DVRs' places, and hangs a DVR element that hung elsewhere under it; the
// rows the pop-ups read exist then. A user's map only shows what there is.
TEST_F(SiteMapTest, AGroupMapMakesTheElementsItsGroupAndDvrsLack) {
  AddGroupOnly("Alpha");
  AddSiteRow("Alpha", "Door", "k1");
  AddSiteRow("Alpha", "Gate", "k2");
  AddMapRow("K2", "Alpha", "Gate", "DB_ERROR", "0.30000", "0.40000");  // hung under no group, key in other case
  const QString user[3] = {"user", "", "2"};
  QV_cUserDB::SetLogOn(user);
  QV_cUserDB& db = Open();
  db.GetMapInfo(nullptr, 1);
  EXPECT_TRUE(LoadedKeys().empty());
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo WHERE str_pID <> 'Root'")[0][0], "1");

  const QString admin[3] = {"admin", "", "1"};
  QV_cUserDB::SetLogOn(admin);
  for (int pass = 0; pass < 2; ++pass) {  // the second finds everything in place
    SCOPED_TRACE(pass);
    db.GetMapInfo(nullptr, 1);
    EXPECT_EQ(LoadedKeys(), (std::vector<QString>{"k1", "K2"}));
    const SqlRows group = Rows("SELECT str_nID, strX, strY FROM MapInfo WHERE str_pID = '-1' AND strOName = 'Alpha'");
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ((SqlRow{group[0][1], group[0][2]}), (SqlRow{"0.10000", "0.10000"}));  // group 1's place on the top map
    EXPECT_EQ(RowsUnder(group[0][0]), (SqlRows{{"k1", "Door", "0.10000", "0.10000", "Alpha", "0.", "Insert New Path"},
                                               {"K2", "Gate", "0.30000", "0.40000", "Alpha", "0.", ""}}));
  }
  QString name;
  EXPECT_EQ(QV_cUserDB::GetBGImgPath(QString("k2"), &name), "");
  EXPECT_EQ(name, "Gate");
  EXPECT_EQ(QV_cUserDB::GetBGImgPath(1, &name), "Insert New Path");
  EXPECT_EQ(name, "Alpha");
  EXPECT_TRUE(Notices().empty());
}

// A DVR's element and its group's are made for its configuration, whatever
// map is shown; what stands in the way is said, and nothing is half made.
TEST_F(SiteMapTest, AListedDvrGetsTheElementsItsConfigurationReads) {
  AddGroupOnly("Alpha");
  AddGroupOnly("Beta");
  AddSiteRow("Beta", "Door", "k1");
  QV_cUserDB& db = Open();
  QV_cUserInfo* door = db.GetInfo(2, 0);
  ASSERT_TRUE(door);
  db.GetMapInfo(door, 2);  // the DVR's own map: its 36 children, and its own element
  QString why;
  EXPECT_TRUE(QV_cUserDB::RepairElementsOf(door, 0, &why)) << why.toStdString();
  const SqlRows beta = Rows("SELECT str_nID, strX, strY FROM MapInfo WHERE str_pID = '-1'");
  ASSERT_EQ(beta.size(), 1u);
  EXPECT_EQ((SqlRow{beta[0][1], beta[0][2]}), (SqlRow{"0.18900", "0.10000"}));  // group 2's place
  EXPECT_EQ(Rows("SELECT str_pID, strOName FROM MapInfo WHERE str_nID = 'k1'"), (SqlRows{{beta[0][0], "Door"}}));

  // Another program holds the database: refused, said why, nothing stored.
  Sql().Exec("BEGIN IMMEDIATE");
  EXPECT_FALSE(QV_cUserDB::RepairElementsOf(nullptr, 1, &why));
  Sql().Exec("COMMIT");
  EXPECT_EQ(why, "The site database is in use by another program. Try again in a moment.");
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo WHERE strOName = 'Alpha'")[0][0], "0");
  EXPECT_TRUE(QV_cUserDB::RepairElementsOf(nullptr, 1, &why));  // the second try
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo WHERE strOName = 'Alpha' AND str_pID = '-1'")[0][0], "1");

  const QString user[3] = {"user", "", "2"};
  QV_cUserDB::SetLogOn(user);
  Sql().Exec("DELETE FROM MapInfo WHERE str_nID = 'k1'");
  EXPECT_FALSE(QV_cUserDB::RepairElementsOf(door, 2, &why));
  EXPECT_EQ(why, "You do not have the rights for this operation.");
  QV_cUserDB::SetLogOff();
  EXPECT_FALSE(QV_cUserDB::RepairElementsOf(nullptr, 3, &why));
  EXPECT_EQ(why, "The group is no longer in the address book.");
  EXPECT_TRUE(Notices().empty());
}

}  // namespace
