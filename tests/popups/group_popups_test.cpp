// The create-group and group pop-ups: the name rule, what they store and what
// they hand to the data facade.
#include "popup_fixture.h"

namespace {

using GroupPopupTest = PopupTest;

TEST_F(GroupPopupTest, CreateGroupChecksTheNameAndStoresTheGroup) {
  manager_->ShowWindow(10, 0);
  QV_cPop_010* pop = manager_->CreateGroup();
  ASSERT_TRUE(pop && pop->isVisible());
  EXPECT_EQ(Ctrl(pop, 5021)->text(), "Insert New Path");
  const struct {
    QString name;
    const char* notice;  // null: created
  } table[] = {
      {"", "GROUP Name Error"},
      {" East", "First Character Error"},
      {"9East", "First Character Error"},
      {"_East", "First Character Error"},
      {"north", "Same group name is already existed."},  // the store compares ignoring case
      {"East", nullptr},
  };
  for (const auto& row : table) {
    Type(Ctrl(pop, 5022), row.name);
    notices_.clear();
    Click(pop, 1);
    EXPECT_EQ(Notices(), row.notice ? std::vector<QString>{row.notice} : std::vector<QString>{}) << row.name.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), Ctrl(pop, 5022));
    EXPECT_TRUE(pop->isVisible());
  }
  EXPECT_EQ(Rows("SELECT strName FROM [Group] WHERE strName = 'East'").size(), 1u);
  EXPECT_EQ(Rows("SELECT strImgPath FROM MapInfo WHERE str_pID = '-1' AND strOName = 'East'"),
            (SqlRows{{"Insert New Path"}}));
  EXPECT_EQ(sitesChanged_.count, 1);
}

TEST_F(GroupPopupTest, GroupPopupStoresTheBackgroundAndAsksForRenames) {
  manager_->ShowWindow(2, 1);  // group 1, its map on show
  QV_cPop_002* pop = manager_->Group();
  ASSERT_TRUE(pop && pop->isVisible());
  EXPECT_EQ(pop->windowTitle(), "North");
  EXPECT_TRUE(Ctrl(pop, 5022)->isReadOnly());

  chosenFile_ = "/maps/north.jpg";
  Click(pop, 5001);
  Click(pop, 1);  // the name unchanged: stored and hidden
  EXPECT_FALSE(pop->isVisible());
  EXPECT_EQ(Rows("SELECT strImgPath FROM MapInfo WHERE str_nID = 'g-n'")[0][0], "/maps/north.jpg");
  ASSERT_EQ(bus_.records.size(), 1u);
  EXPECT_EQ(bus_.records[0].l, std::vector<QString>{"/maps/north.jpg"});

  // By the element's key (not the map on show): nothing announced.
  QString key = "g-n";
  manager_->ShowWindow(4, AsLParam(&key));
  Click(pop, 5003);
  EXPECT_FALSE(Ctrl(pop, 5022)->isReadOnly());
  for (const char* bad : {"", "1North"}) {
    Type(Ctrl(pop, 5022), bad);
    notices_.clear();
    Click(pop, 1);
    EXPECT_EQ(Notices().size(), 1u) << bad;
    EXPECT_EQ(bus_.records.size(), 1u) << bad;  // nothing stored or asked
  }
  Type(Ctrl(pop, 5022), "Nord");
  Click(pop, 1);
  const auto renames = bus_.Of(UM_RENAME_GROUP);
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(renames[0].w, std::vector<QString>{"North"});
  EXPECT_EQ(renames[0].l, std::vector<QString>{"Nord"});
  EXPECT_EQ(bus_.Of(UM_BG_IMAGE_CHANGED).size(), 1u);
  EXPECT_TRUE(pop->isVisible());  // the facade answers a name in use itself

  // Shown again, the name is read-only again.
  manager_->ShowWindow(2, 1);
  EXPECT_TRUE(Ctrl(pop, 5022)->isReadOnly());
  EXPECT_EQ(Ctrl(pop, 5022)->text(), "North");
}

}  // namespace
