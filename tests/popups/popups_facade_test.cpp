// The pop-ups with the data facade that handles their requests, the site
// tree that shows the result, and a simulated DVR that Modify disconnects.
#include <QCheckBox>

#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cUpdateData.h"
#include "auto_reconnect.h"
#include "dvr_simulator.h"
#include "menu/site_menu.h"
#include "menu_choice.h"
#include "popup_fixture.h"
#include "shots.h"
#include "wait_for.h"

namespace {

// What the main window does for the pop-ups: opens the one asked for and
// hides them all when the selection or the address book changes.
struct MainWindowStandIn : QV_cRegedit {
  explicit MainWindowStandIn(QV_cPopManager* popups) : manager(popups) {
    OnInitDialog();
    QV_cUserDB::SetMainWnd(this);
  }
  ~MainWindowStandIn() override { QV_cUserDB::SetMainWnd(nullptr); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_SHOW_POPUP) manager->ShowWindow(UINT(wParam), lParam);
    if (msg == UM_SELECT_DVR || msg == UM_DB_CHANGED) manager->AllHideWnds();
    return 0;
  }
  QV_cPopManager* manager;
};

class PopupsWithFacadeTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    main_ = std::make_unique<MainWindowStandIn>(manager_.get());
  }
  void TearDown() override {
    main_.reset();
    panel_.reset();  // the tree and its workers before the facade
    manager_.reset();
    data_.reset();
    PopupTest::TearDown();
  }
  void OpenBook() override {
    // Only loopback addresses, and no automatic connection of its own accord.
    Sql().Exec(
        "UPDATE UserInfo SET strAdress = '127.0.0.1', nCmdPort = '1', nDataPort = '0' WHERE strAdress <> '127.0.0.1'");
    data_ = std::make_unique<QV_cUpdateData>();
  }
  // The control panel with its site tree, as the program builds it.
  QV_cConnectView* OpenTree() {
    panel_ = std::make_unique<QV_cControlDlg>();
    panel_->SetUpdateDataWnd(data_.get());
    panel_->Create(nullptr);
    panel_->resize(260, 640);
    panel_->show();
    return panel_->GetConnectView();
  }
  static QPoint RowPoint(int row) { return {60, row * 20 + 10}; }
  // A simulated DVR that knows Door's stored log-in; Door's entry is pointed
  // at it (and more columns of the entry set), then the book is loaded again.
  std::unique_ptr<dvrsim::DvrSimulator> StartDoorDvr(const std::string& moreColumns = {}) {
    dvrsim::SimConfig config;
    config.userId = "user";
    config.password = "pw";
    auto dvr = std::make_unique<dvrsim::DvrSimulator>(config);
    dvr->Start();
    Sql().Exec("UPDATE UserInfo SET nCmdPort = ?" + moreColumns + " WHERE str_nID = 'k-door'",
               {QString::number(dvr->Port())});
    Reopen();
    main_ = std::make_unique<MainWindowStandIn>(manager_.get());
    return dvr;
  }
  std::vector<QString> TreeNames(QV_cConnectView* tree) const {
    std::vector<QString> names;
    for (int row = 0, g = 0, n = 0; row < tree->GetRowCount(); ++row) {
      names.push_back(tree->RowToItem(row, &g, &n) ? data_->GetGroupName(g) : data_->GetInfo(g, n)->m_strName);
    }
    return names;
  }

  std::unique_ptr<QV_cUpdateData> data_;
  std::unique_ptr<QV_cControlDlg> panel_;
  std::unique_ptr<MainWindowStandIn> main_;
};

TEST_F(PopupsWithFacadeTest, NewDvrFromTheTreeLandsInTheTreeAndTheStore) {
  QV_cConnectView* tree = OpenTree();
  ASSERT_TRUE(tree);
  const std::vector<QString> before = TreeNames(tree);
  EXPECT_EQ(before, (std::vector<QString>{"00-517-3920", "North", "Door"}));

  // The tree's New DVR on the group row: the facade asks for the pop-up.
  QPoint groupRow(1, -1);
  QV_cUserDB::QVMessage(UM_TREE_COMMAND, 32803, AsLParam(&groupRow));
  QV_cPop_020* pop = manager_->CreateDvr();
  ASSERT_TRUE(pop && pop->isVisible());
  EXPECT_EQ(Ctrl(pop, 5022)->text(), "North");

  TypeDvrEntry(pop, "Gate", "127.0.0.1", "1");
  QTest::mouseClick(Ctrl<QCheckBox>(pop, 5041), Qt::LeftButton);  // no automatic connection
  chosenFile_ = "/maps/gate.bmp";
  Click(pop, 5001);
  Click(pop, 1);

  EXPECT_FALSE(pop->isVisible());  // the tree's new selection hides it
  EXPECT_EQ(TreeNames(tree), (std::vector<QString>{"00-517-3920", "North", "Door", "Gate"}));
  const auto rows = Rows("SELECT str_nID, strGroupName, strAdress, nCmdPort, strId, strPwd, nDvrKind, nDataPort "
                         "FROM UserInfo WHERE strName = 'Gate'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(SqlRow(rows[0].begin() + 1, rows[0].end()),
            (SqlRow{"North", "127.0.0.1", "1", "admin", "secret", "2", ""}));
  const QString key = rows[0][0];
  EXPECT_EQ(Rows("SELECT strGName, strOName, str_pID FROM MapInfo WHERE str_nID = ?", {key}),
            (SqlRows{{"North", "Gate", "g-n"}}));
  // Its own map's 36 elements are made when the map is first shown.
  QV_cUserDB::QVMessage(UM_GET_MAP_INFO, AsWParam(data_->GetInfo(key)), 1);
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo WHERE str_pID = ?", {key})[0][0], "36");
}

// "Configuration..." on the tree's top row opens the operator's own pop-up,
// for a user as for an administrator; a user's menus of a group or a DVR
// offer no configuration at all.
TEST_F(PopupsWithFacadeTest, TopRowConfigurationOpensTheOperatorsOwnPopup) {
  QV_cConnectView* tree = OpenTree();  // Location, North, Door
  for (const char* level : {"2", "0"}) {
    LogOnAs("someone", level);
    manager_->AllHideWnds();
    MenuChoice configure(site_menu::kCmdConfigTop);
    QTest::mousePress(tree, Qt::RightButton, {}, RowPoint(0));
    EXPECT_EQ(configure.offered.back(), site_menu::kCmdConfigTop) << "level " << level;
    EXPECT_EQ(manager_->Visible(), std::vector<QWidget*>{manager_->User()}) << "level " << level;
    EXPECT_TRUE(Notices().empty()) << "level " << level;
  }
  LogOnAs("someone", "2");
  for (int row : {1, 2}) {
    MenuChoice dismiss(0);
    QTest::mousePress(tree, Qt::RightButton, {}, RowPoint(row));
    ASSERT_FALSE(dismiss.offered.empty()) << "row " << row;
    for (int command : dismiss.offered) {
      EXPECT_NE(command, site_menu::kCmdConfigGroup) << "row " << row;
      EXPECT_NE(command, site_menu::kCmdConfigDvr) << "row " << row;
    }
  }
}

TEST_F(PopupsWithFacadeTest, ModifyDisconnectsAConnectedDvrAndOkStoresTheChange) {
  const auto dvr = StartDoorDvr();
  QV_cUserInfo* site = data_->GetInfo(QString("k-door"));
  ASSERT_TRUE(site);
  site->Connect(0);
  ASSERT_TRUE(WaitFor([&] { return site->GetStatus() >= 2; })) << site->GetStatus();

  QString key = "k-door";
  manager_->ShowWindow(3, AsLParam(&key));
  QV_cPop_003* pop = manager_->Dvr();
  Click(pop, 5003);  // confirmed
  EXPECT_EQ(site->GetStatus(), 0);
  EXPECT_EQ(site->m_bLiveClosed, 1);  // the reconnection leaves it alone
  EXPECT_TRUE(dvr->WaitForLine(dvrsim::ConnectionKind::Report, "report -T\n"));
  EXPECT_FALSE(Ctrl(pop, 5023)->isReadOnly());

  Type(Ctrl(pop, 5023), "Front door");
  Type(Ctrl(pop, 5027), "pw2");
  Type(Ctrl(pop, 5028), "pw2");
  Click(pop, 1);
  EXPECT_FALSE(pop->isVisible());  // the facade's change hides it
  EXPECT_EQ(site->m_strName, "Front door");
  EXPECT_EQ(site->m_strPassword, "pw2");
  EXPECT_EQ(site->m_bLiveClosed, 0);
  EXPECT_EQ(Rows("SELECT strName, strPwd FROM UserInfo WHERE str_nID = 'k-door'"), (SqlRows{{"Front door", "pw2"}}));
  EXPECT_EQ(Rows("SELECT strOName FROM MapInfo WHERE str_nID = 'k-door'"), (SqlRows{{"Front door"}}));
}

// Refused log-ins stop the automatic reconnection of a DVR; once the
// operator corrects its entry with Modify it is tried at the next pass, not
// when the failure counts are cleared minutes later.
TEST_F(PopupsWithFacadeTest, CorrectedEntryIsReconnectedAtTheNextPass) {
  const auto dvr = StartDoorDvr(", strPwd = 'wrong', nDataPort = '1'");
  QV_cUserInfo* site = data_->GetInfo(QString("k-door"));
  ASSERT_TRUE(site);
  AutoReconnect reconnect(*data_, std::chrono::milliseconds(100));
  reconnect.Start();
  ASSERT_TRUE(WaitFor([&] { return site->m_nConnectFail >= 3 && site->m_nPending < 0; }));

  QString key = "k-door";
  manager_->ShowWindow(3, AsLParam(&key));
  QV_cPop_003* pop = manager_->Dvr();
  Click(pop, 5003);  // confirmed
  Type(Ctrl(pop, 5027), "pw");
  Type(Ctrl(pop, 5028), "pw");
  Click(pop, 1);
  EXPECT_EQ(site->m_strPassword, "pw");
  // The counts would be cleared 180 s after the third refusal.
  EXPECT_TRUE(WaitFor([&] { return site->GetStatus() == 4; }, 30000)) << site->GetStatus();
  reconnect.Stop();
  site->DisConnect(0);
}

// An address book whose group and DVR have no map rows (written by an older
// program, imported or edited by hand): Configuration... from the tree makes
// the rows the pop-ups read and opens them. While another program holds the
// database nothing can be made: the operator is told why, and the next try
// opens the pop-up.
TEST_F(PopupsWithFacadeTest, ConfigurationOpensForAGroupAndADvrWithoutMapRows) {
  Sql().Exec("DELETE FROM MapInfo WHERE str_pID <> 'Root'");
  main_.reset();  // it names the manager that goes
  Reopen();
  main_ = std::make_unique<MainWindowStandIn>(manager_.get());
  QV_cConnectView* tree = OpenTree();  // Location, North, Door
  const auto configure = [&](int row, int command) {
    manager_->AllHideWnds();
    MenuChoice choice(command);
    QTest::mousePress(tree, Qt::RightButton, {}, RowPoint(row));
    ASSERT_NE(std::find(choice.offered.begin(), choice.offered.end(), command), choice.offered.end());
  };

  Sql().Exec("BEGIN IMMEDIATE");
  for (const auto& [row, command] : {std::pair{2, site_menu::kCmdConfigDvr}, std::pair{1, site_menu::kCmdConfigGroup}}) {
    SCOPED_TRACE(row);
    notices_.clear();
    configure(row, command);
    EXPECT_TRUE(manager_->Visible().empty());
    EXPECT_EQ(Notices(), std::vector<QString>{"The configuration cannot be opened: The site database is in use by "
                                              "another program. Try again in a moment."});
  }
  Sql().Exec("COMMIT");
  EXPECT_EQ(Rows("SELECT count(*) FROM MapInfo WHERE str_pID <> 'Root'")[0][0], "0");

  notices_.clear();
  configure(2, site_menu::kCmdConfigDvr);
  ASSERT_EQ(manager_->Visible(), std::vector<QWidget*>{manager_->Dvr()});
  EXPECT_EQ(manager_->Dvr()->windowTitle(), "Door");
  EXPECT_EQ(Ctrl(manager_->Dvr(), 5022)->text(), "North");
  EXPECT_EQ(Ctrl(manager_->Dvr(), 5024)->text(), "127.0.0.1");
  SaveShot(manager_->Dvr()->grab().toImage(), "dvr_popup_without_map_rows");
  configure(1, site_menu::kCmdConfigGroup);
  ASSERT_EQ(manager_->Visible(), std::vector<QWidget*>{manager_->Group()});
  EXPECT_EQ(Ctrl(manager_->Group(), 5022)->text(), "North");
  SaveShot(manager_->Group()->grab().toImage(), "group_popup_without_map_rows");
  EXPECT_TRUE(Notices().empty());
  const SqlRows group = Rows("SELECT str_nID FROM MapInfo WHERE str_pID = '-1' AND strOName = 'North'");
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(Rows("SELECT str_pID FROM MapInfo WHERE str_nID = 'k-door'"), (SqlRows{{group[0][0]}}));

  // Its edits are stored: OK keeps a new background of the DVR.
  configure(2, site_menu::kCmdConfigDvr);
  chosenFile_ = "/maps/door.bmp";
  Click(manager_->Dvr(), 5001);
  Click(manager_->Dvr(), 1);
  EXPECT_EQ(Rows("SELECT strImgPath FROM MapInfo WHERE str_nID = 'k-door'"), (SqlRows{{"/maps/door.bmp"}}));
}

}  // namespace
