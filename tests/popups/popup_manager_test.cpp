// Which pop-up opens for which request and permission, one at a time, and
// that logging out hides them all.
#include "popup_fixture.h"

namespace {

using PopupManagerTest = PopupTest;

TEST_F(PopupManagerTest, KindsOpenOnlyWithTheRightsTheyNeed) {
  QString dvrKey = "k-door", groupKey = "g-n";
  const struct {
    UINT kind;
    LPARAM parameter;
    const char* popup;  // class of the pop-up shown at level 0
    bool user;          // also opens for a user of level 2
  } table[] = {
      {1, 64, "QV_cPop_001", true},
      {6, 64, "QV_cPop_001", true},
      {2, 1, "QV_cPop_002", false},
      {4, AsLParam(&groupKey), "QV_cPop_002", false},
      {3, AsLParam(&dvrKey), "QV_cPop_003", false},
      {5, AsLParam(&dvrKey), "QV_cPop_003", false},
      {10, 0, "QV_cPop_010", false},
      {20, 1, "QV_cPop_020", false},
      {7, 0, nullptr, false},
      {0, 0, nullptr, false},
  };
  for (const char* level : {"1", "2", "3"}) {
    LogOnAs("someone", level);
    for (const auto& row : table) {
      manager_->AllHideWnds();
      manager_->ShowWindow(row.kind, row.parameter);
      const bool opens = row.popup && (QV_cUserDB::GetPermision() == 0 || (row.user && QV_cUserDB::GetPermision() == 2));
      const auto visible = manager_->Visible();
      ASSERT_EQ(visible.size(), opens ? 1u : 0u) << "kind " << row.kind << " level " << level;
      if (opens) {
        EXPECT_STREQ(visible[0]->metaObject()->className(), row.popup) << "kind " << row.kind;
      }
    }
  }
}

TEST_F(PopupManagerTest, OnePopupAtATimeEachMadeOnce) {
  AddGroupRow("South", "g-s");
  Reopen();
  QString dvrKey = "k-door";
  manager_->ShowWindow(3, AsLParam(&dvrKey));
  QV_cPop_003* dvr = manager_->Dvr();
  ASSERT_TRUE(dvr && dvr->isVisible());
  EXPECT_EQ(dvr->windowTitle(), "Door");

  manager_->ShowWindow(10, 0);  // another request hides the visible one
  EXPECT_EQ(manager_->Visible(), std::vector<QWidget*>{manager_->CreateGroup()});
  manager_->ShowWindow(99, 0);  // an unknown kind changes nothing
  EXPECT_EQ(manager_->Visible(), std::vector<QWidget*>{manager_->CreateGroup()});

  // Kind 5 reuses the DVR pop-up, now for a map not on show: OK announces no background.
  manager_->ShowWindow(5, AsLParam(&dvrKey));
  EXPECT_EQ(manager_->Dvr(), dvr);
  EXPECT_EQ(manager_->Visible(), std::vector<QWidget*>{dvr});
  Click(dvr, 1);
  EXPECT_FALSE(dvr->isVisible());
  EXPECT_TRUE(bus_.Of(UM_BG_IMAGE_CHANGED).empty());
  manager_->ShowWindow(3, AsLParam(&dvrKey));
  Click(dvr, 1);
  ASSERT_EQ(bus_.Of(UM_BG_IMAGE_CHANGED).size(), 1u);
  EXPECT_EQ(bus_.Of(UM_BG_IMAGE_CHANGED)[0].l, std::vector<QString>{"door.bmp"});

  // The create-DVR pop-up names the group of each request.
  manager_->ShowWindow(20, 1);
  EXPECT_EQ(Ctrl(manager_->CreateDvr(), 5022)->text(), "North");
  manager_->ShowWindow(20, 2);
  EXPECT_EQ(Ctrl(manager_->CreateDvr(), 5022)->text(), "South");
  EXPECT_EQ(manager_->All().size(), 3u);
}

TEST_F(PopupManagerTest, LoggingOutHidesEveryPopupTheAccountManagerToo) {
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "pw"));
  manager_->ShowWindow(1, QV_cPop_001::kAccountManager);  // the User account button
  ASSERT_TRUE(manager_->Accounts());
  EXPECT_EQ(manager_->Visible(), std::vector<QWidget*>{manager_->Accounts()});  // the user pop-up stays hidden

  manager_->ShowWindow(10, 0);
  EXPECT_EQ(manager_->Visible(), std::vector<QWidget*>{manager_->CreateGroup()});
  manager_->ShowWindow(1, QV_cPop_001::kAccountManager);
  QV_cUserDB::SetLogOff();
  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
  EXPECT_TRUE(manager_->Visible().empty());

  // Nothing opens again until someone logs on.
  manager_->ShowWindow(6, QV_cPop_001::kShow);
  EXPECT_TRUE(manager_->Visible().empty());
}

}  // namespace
