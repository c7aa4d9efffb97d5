// Pictures of every pop-up for people to look at, written only when
// KARV_SHOTS_DIR names a folder.
#include <QDir>
#include <QTreeWidget>

#include "popup_fixture.h"

namespace {

class PopupScreenshots : public PopupTest {
 protected:
  // When KARV_SHOTS_DIR is empty, the test is skipped before PopupTest::SetUp, so no site database
  // is prepared. A fixed font keeps the pictures independent of the machine's default font.
  void SetUp() override {
    folder_ = qEnvironmentVariable("KARV_SHOTS_DIR");
    if (folder_.isEmpty()) GTEST_SKIP() << "KARV_SHOTS_DIR not set";
    QDir().mkpath(folder_);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    PopupTest::SetUp();
  }
  void Save(QWidget* pop, const char* name) {
    ASSERT_TRUE(pop && pop->isVisible()) << name;
    // Handles pending events so that layout and painting are finished before the widget is
    // grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pop->grab().save(folder_ + "/" + name + ".png")) << name;
  }
  QString folder_;
};

TEST_F(PopupScreenshots, EveryPopup) {
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "pw"));
  // The second letter of the name gives "chief" permission "1" and "clerk" permission "2".
  for (const char* id : {"chief", "clerk"}) ASSERT_TRUE(QV_cUserDB::AddAccount(id, "pw", id[1] == 'h' ? "1" : "2"));
  QV_cUserDB::SetSaveFilePath("/var/lib/karv/Save/");
  QString key = "k-door";

  manager_->ShowWindow(6, QV_cPop_001::kShow);
  Type(Ctrl(manager_->User(), 5027), "secret");
  Type(Ctrl(manager_->User(), 5029), "Front desk, day shift");
  Save(manager_->User(), "user_001");

  manager_->ShowWindow(1, QV_cPop_001::kAccountManager);
  auto* list = Ctrl<QTreeWidget>(manager_->Accounts(), 5007);
  // Clicks the centre of the third account row, so the account manager is pictured with an account
  // selected.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(2)).center());
  Save(manager_->Accounts(), "account_manager_030");

  // Gives group North a background path, so the group pop-up is pictured showing one.
  Sql().Exec("UPDATE MapInfo SET strImgPath = 'maps/north_yard.jpg' WHERE str_nID = 'g-n'");
  manager_->ShowWindow(2, 1);
  Save(manager_->Group(), "group_002");

  manager_->ShowWindow(3, AsLParam(&key));
  Save(manager_->Dvr(), "dvr_003_read_only");
  // After Modify, the DVR pop-up is pictured a second time with its fields open.
  Click(manager_->Dvr(), 5003);
  Save(manager_->Dvr(), "dvr_003_modify");

  manager_->ShowWindow(10, 0);
  Type(Ctrl(manager_->CreateGroup(), 5022), "East");
  Save(manager_->CreateGroup(), "create_group_010");

  manager_->ShowWindow(20, 1);
  QV_cPop_020* create = manager_->CreateDvr();
  Type(Ctrl(create, 5023), "Gate");
  Type(Ctrl(create, 5024), "192.168.1.20");
  Type(Ctrl(create, 5025), "8000");
  Type(Ctrl(create, 5026), "admin");
  Save(create, "create_dvr_020");
}

}  // namespace
