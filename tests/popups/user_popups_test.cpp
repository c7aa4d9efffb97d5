// The user pop-up and the account manager: one's own password, description
// and save folder; the account rules; and no password in any widget.
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTreeWidget>

#include "popup_fixture.h"
#include "shots.h"
#include "ui_block_meter.h"

namespace {

class UserPopupTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "old"));
    ASSERT_TRUE(QV_cUserDB::AddAccount("chief", "chief-pw", "1"));
    ASSERT_TRUE(QV_cUserDB::AddAccount("clerk", "clerk-pw", "2"));
    // Accounts nobody logs on with need no real hash (hashing is slow on purpose).
    Sql().Exec("INSERT INTO Account (nPermision, strId, strPwd) VALUES ('2', 'NewUser', 'x'), ('2', 'newuser_1', 'x')");
  }
  void LogOn(const char* id, const QString& password) { ASSERT_EQ(QV_cUserDB::LogOn(id, password), QV_eLogOn::Ok); }
  bool NoPasswordShown() const {
    for (const QString& text : EditTexts()) {
      if (text == "old" || text.endsWith("-pw")) return false;
    }
    return true;
  }
  QV_cPop_001* ShowUser() {
    manager_->ShowWindow(6, QV_cPop_001::kShow);
    return manager_->User();
  }
};

TEST_F(UserPopupTest, OwnPasswordDescriptionAndSaveFolder) {
  LogOn("clerk", "clerk-pw");
  QV_cPop_001* pop = ShowUser();
  ASSERT_TRUE(pop && pop->isVisible());
  EXPECT_EQ(Ctrl(pop, 5026)->text(), "clerk");
  EXPECT_TRUE(Ctrl(pop, 5026)->isReadOnly());
  EXPECT_TRUE(NoPasswordShown());
  EXPECT_EQ(Ctrl(pop, 5027)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Ctrl(pop, 5027)->maxLength(), QV_cUserDB::kMaxPasswordLength);
  // A user: no account manager, no background, no save folder (every operator's).
  EXPECT_FALSE(Ctrl<QPushButton>(pop, 5002)->isVisible());
  EXPECT_FALSE(Ctrl<QPushButton>(pop, 5001)->isEnabled());
  EXPECT_FALSE(Ctrl<QPushButton>(pop, 5003)->isEnabled());
  EXPECT_EQ(Ctrl<QPushButton>(pop, 5003)->toolTip(), "Only an administrator can change this.");
  SaveShot(pop->grab().toImage(), "user_popup_limited_account");

  const struct {
    const char* password;
    const char* confirm;
    const char* notice;
  } refused[] = {{"new", "New", "Invalid password"}, {"   ", "   ", "Password Error"}};
  for (const auto& row : refused) {
    Type(Ctrl(pop, 5027), row.password);
    Type(Ctrl(pop, 5028), row.confirm);
    notices_.clear();
    Click(pop, 1);
    EXPECT_EQ(Notices(), std::vector<QString>{row.notice}) << row.password;
    EXPECT_EQ(QApplication::focusWidget(), Ctrl(pop, 5027));
    EXPECT_TRUE(pop->isVisible());
  }

  // A folder put in the field all the same is not stored by a user's OK.
  QDir(dir_.path()).mkdir("rec");
  const QString savedFolder = QV_cUserDB::GetSaveFilePath();
  Ctrl(pop, 5022)->setText(dir_.filePath("rec") + "/");

  Type(Ctrl(pop, 5027), "fresh");
  Type(Ctrl(pop, 5028), "fresh ");  // trimmed as the log-on trims
  Type(Ctrl(pop, 5029), "desk <b>4</b>");
  Click(pop, 1);
  EXPECT_FALSE(pop->isVisible());
  EXPECT_EQ(QV_cUserDB::GetSaveFilePath(), savedFolder);
  EXPECT_EQ(QV_cUserDB::LogOn("clerk", "fresh"), QV_eLogOn::Ok);
  EXPECT_EQ(Rows("SELECT strDescription FROM Account WHERE strId = 'clerk'")[0][0], "desk <b>4</b>");
  EXPECT_TRUE(bus_.records.empty());  // a user stores no background
  EXPECT_TRUE(NoPasswordShown());
  EXPECT_EQ(Ctrl(pop, 5027)->text(), "");  // forgotten once hidden

  // Blank password edits keep the password.
  ShowUser();
  EXPECT_EQ(Ctrl(pop, 5029)->text(), "desk <b>4</b>");
  Click(pop, 1);
  EXPECT_EQ(QV_cUserDB::LogOn("clerk", "fresh"), QV_eLogOn::Ok);

  // An administrator moves the save folder: one that does not exist is
  // refused; an existing one is taken with "/".
  LogOn("chief", "chief-pw");
  ShowUser();
  ASSERT_TRUE(Ctrl<QPushButton>(pop, 5003)->isEnabled());
  EXPECT_TRUE(Ctrl<QPushButton>(pop, 5003)->toolTip().isEmpty());
  chosenFolder_ = dir_.filePath("missing");
  notices_.clear();
  Click(pop, 5003);
  EXPECT_EQ(Notices(), std::vector<QString>{"The save folder does not exist or cannot be written to."});
  chosenFolder_ = dir_.filePath("rec");
  Click(pop, 5003);
  EXPECT_EQ(Ctrl(pop, 5022)->text(), chosenFolder_ + "/");
  Click(pop, 1);
  EXPECT_EQ(QV_cUserDB::GetSaveFilePath(), chosenFolder_ + "/");
}

TEST_F(UserPopupTest, AdministratorStoresTheTopMapBackground) {
  LogOn("boss", "old");
  manager_->ShowWindow(1, QV_cPop_001::kShow);
  QV_cPop_001* pop = manager_->User();
  EXPECT_TRUE(Ctrl<QPushButton>(pop, 5002)->isVisible());
  EXPECT_EQ(pop->windowTitle(), "Location");
  chosenFile_ = "/maps/site.bmp";
  Click(pop, 5001);
  Type(Ctrl(pop, 5027), "x");
  Click(pop, 1);  // refused, yet the background is stored
  EXPECT_EQ(Notices(), std::vector<QString>{"Invalid password"});
  EXPECT_EQ(Rows("SELECT strImgPath FROM MapInfo WHERE str_pID = 'Root'")[0][0], "/maps/site.bmp");
  ASSERT_EQ(bus_.Of(UM_BG_IMAGE_CHANGED).size(), 1u);
}

// A table from before IDs were kept unique may hold "Admin" and "admin". OK
// in one's own pop-up changes the account logged on to and no other.
TEST_F(UserPopupTest, OkChangesOnlyTheLoggedOnOneOfCaseVariantAccounts) {
  for (const char* id : {"admin", "Admin"}) {  // both with boss's password "old"
    Sql().Exec(
        "INSERT INTO Account (nPermision, strName, strId, strPwd, strTel, strDescription) "
        "SELECT '2', '', ?, strPwd, '', ? FROM Account WHERE strId = 'boss'",
        {QString(id), QString("desk of ") + id});
  }
  const auto variants = [&] { return Rows("SELECT strId, strPwd, strDescription FROM Account WHERE strId = 'admin' ORDER BY rowid"); };
  for (const QString id : {"Admin", "admin"}) {
    SCOPED_TRACE(id.toStdString());
    LogOn(id.toLatin1().constData(), "old");
    EXPECT_EQ(QV_cUserDB::GetgUser(), id);  // the spelling typed, though the other is older
    const SqlRows before = variants();
    QV_cPop_001* pop = ShowUser();
    EXPECT_EQ(Ctrl(pop, 5029)->text(), "desk of " + id);
    Type(Ctrl(pop, 5027), "new-" + id);
    Type(Ctrl(pop, 5028), "new-" + id);
    Type(Ctrl(pop, 5029), "moved " + id);
    Click(pop, 1);
    const SqlRows after = variants();
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t row = 0; row < 2; ++row) {
      if (after[row][0] != id) {
        EXPECT_EQ(after[row], before[row]) << "the other spelling is untouched";
      } else {
        EXPECT_EQ(after[row][2], "moved " + id);
      }
    }
    EXPECT_EQ(QV_cUserDB::LogOn(id, "new-" + id), QV_eLogOn::Ok);
  }
}

// boss is listed first, chief is logged on, clerk is another account.
class AccountManagerTest : public UserPopupTest {
 protected:
  void SetUp() override {
    UserPopupTest::SetUp();
    LogOn("chief", "chief-pw");
    manager_->ShowWindow(1, QV_cPop_001::kAccountManager);
    pop_ = manager_->Accounts();
    ASSERT_TRUE(pop_ && pop_->isVisible());
    list_ = Ctrl<QTreeWidget>(pop_, 5007);
  }
  int Row(const QString& id) const {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
      if (list_->topLevelItem(i)->text(0) == id) return i;
    }
    return -1;
  }
  void ClickRow(int row) {
    const QRect rect = row >= 0 ? list_->visualItemRect(list_->topLevelItem(row)) : QRect();
    const QPoint at = row >= 0 ? rect.center() : QPoint(5, list_->viewport()->height() - 3);
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, at);
  }
  // Which controls are enabled: name, password, the two authorities, Add, Update, Delete, OK.
  std::vector<bool> Enabled() const {
    std::vector<bool> on;
    for (int id : {5010, 5011, 5008, 5009, 3, 4, 5, 1}) on.push_back(Ctrl<QWidget>(pop_, id)->isEnabled());
    return on;
  }
  QV_cPop_030* pop_ = nullptr;
  QTreeWidget* list_ = nullptr;
};

TEST_F(AccountManagerTest, WhatEachAccountLetsChange) {
  EXPECT_FALSE(manager_->User()->isVisible());  // the user pop-up stays hidden
  ASSERT_EQ(list_->topLevelItemCount(), 5);
  EXPECT_EQ(list_->topLevelItem(0)->text(0), "boss");
  EXPECT_EQ(list_->topLevelItem(0)->text(1), "All");
  EXPECT_EQ(list_->topLevelItem(Row("clerk"))->text(1), "Limit");
  const struct {
    const char* id;
    std::vector<bool> enabled;
    int authority;  // checked radio
  } table[] = {
      {"boss", {false, false, false, false, true, false, false, false}, 5008},   // listed first: shown only
      {"chief", {false, true, false, false, true, true, false, false}, 5008},    // own: password only
      {"clerk", {true, true, true, true, true, true, true, false}, 5009},
  };
  for (const auto& row : table) {
    ClickRow(Row(row.id));
    EXPECT_EQ(Ctrl(pop_, 5010)->text(), row.id);
    EXPECT_EQ(Ctrl(pop_, 5011)->text(), "") << row.id;
    EXPECT_EQ(Enabled(), row.enabled) << row.id;
    EXPECT_TRUE(Ctrl<QRadioButton>(pop_, row.authority)->isChecked()) << row.id;
  }
  EXPECT_TRUE(NoPasswordShown());

  // Own password through Update, the own ID and authority untouched.
  ClickRow(Row("chief"));
  Type(Ctrl(pop_, 5011), "chief-new");
  Click(pop_, 4);
  EXPECT_FALSE(pop_->isVisible());
  EXPECT_EQ(QV_cUserDB::LogOn("chief", "chief-new"), QV_eLogOn::Ok);
  EXPECT_EQ(QV_cUserDB::GetPermision(), 0);
}

TEST_F(AccountManagerTest, AddProposesAFreeIdAndRefusesOneInUse) {
  Click(pop_, 3);
  EXPECT_EQ(Ctrl(pop_, 5010)->text(), "NewUser_2");  // NewUser and newuser_1 exist
  EXPECT_EQ(list_->topLevelItemCount(), 6);
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, false, false, false, true}));
  ClickRow(-1);  // a click in the list drops the unsaved account
  EXPECT_EQ(list_->topLevelItemCount(), 5);
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, false, true, false, false, false}));

  const struct {
    QString id, password;
    const char* notice;
  } refused[] = {
      {"   ", "pw", "Account Name Error!!"},
      {"teller", "  ", "Password Error!!"},
      {"CLERK", "pw", "The account ID is already in use."},
  };
  for (const auto& row : refused) {
    Click(pop_, 3);
    Type(Ctrl(pop_, 5010), row.id);
    Type(Ctrl(pop_, 5011), row.password);
    notices_.clear();
    Click(pop_, 1);
    EXPECT_EQ(Notices(), std::vector<QString>{row.notice}) << row.id.toStdString();
    EXPECT_TRUE(pop_->isVisible());
  }
  EXPECT_EQ(Rows("SELECT count(*) FROM Account")[0][0], "5");

  Click(pop_, 3);
  Type(Ctrl(pop_, 5010), " teller ");
  Type(Ctrl(pop_, 5011), "till");
  QTest::mouseClick(Ctrl<QRadioButton>(pop_, 5009), Qt::LeftButton);
  Click(pop_, 1);
  EXPECT_FALSE(pop_->isVisible());
  EXPECT_EQ(Rows("SELECT nPermision FROM Account WHERE strId = 'teller'"), (SqlRows{{"2"}}));
  EXPECT_EQ(QV_cUserDB::LogOn("teller", "till"), QV_eLogOn::Ok);
}

// The new account's row shows the ID and authority as the operator types
// and chooses them, before OK stores it.
TEST_F(AccountManagerTest, TheNewAccountsRowFollowsItsFields) {
  Click(pop_, 3);
  const auto row = [&] { return std::pair{list_->topLevelItem(5)->text(0), list_->topLevelItem(5)->text(1)}; };
  EXPECT_EQ(row(), (std::pair<QString, QString>{"NewUser_2", "All"}));
  Type(Ctrl(pop_, 5010), "bob");
  EXPECT_EQ(row().first, "bob");
  QTest::mouseClick(Ctrl<QRadioButton>(pop_, 5009), Qt::LeftButton);
  EXPECT_EQ(row(), (std::pair<QString, QString>{"bob", "Limit"}));
  QTest::mouseClick(Ctrl<QRadioButton>(pop_, 5008), Qt::LeftButton);
  QTest::keyClick(Ctrl(pop_, 5010), Qt::Key_Backspace);
  EXPECT_EQ(row(), (std::pair<QString, QString>{"bo", "All"}));
  for (const int other : {0, 1, 2, 3, 4}) EXPECT_NE(list_->topLevelItem(other)->text(0), "bo");
  SaveShot(pop_->grab().toImage(), "account_manager_new_account_row");
}

TEST_F(AccountManagerTest, UpdateAndDeleteActOnTheSelectedAccountOnly) {
  ClickRow(Row("clerk"));
  Type(Ctrl(pop_, 5010), "Chief");  // in use, ignoring case
  Click(pop_, 4);
  EXPECT_EQ(Notices(), std::vector<QString>{"The account ID is already in use."});
  EXPECT_TRUE(pop_->isVisible());

  confirm_ = false;  // Cancel on the question
  Type(Ctrl(pop_, 5010), "cashier");
  Click(pop_, 4);
  EXPECT_EQ(Rows("SELECT count(*) FROM Account WHERE strId = 'clerk'")[0][0], "1");
  confirm_ = true;
  QTest::mouseClick(Ctrl<QRadioButton>(pop_, 5008), Qt::LeftButton);
  Click(pop_, 4);  // the password edit left empty keeps the password
  EXPECT_FALSE(pop_->isVisible());
  EXPECT_EQ(QV_cUserDB::LogOn("cashier", "clerk-pw"), QV_eLogOn::Ok);
  EXPECT_EQ(QV_cUserDB::GetPermision(), 0);
  LogOn("chief", "chief-pw");

  // Case variants of one ID from an older table: Delete removes the one selected.
  Sql().Exec("INSERT INTO Account (nPermision, strId, strPwd) VALUES ('2', 'bob', 'x'), ('2', 'BOB', 'y')");
  manager_->ShowWindow(1, QV_cPop_001::kAccountManager);
  ClickRow(Row("BOB"));
  Click(pop_, 5);
  EXPECT_FALSE(pop_->isVisible());
  EXPECT_EQ(Rows("SELECT strId FROM Account WHERE strId = 'bob' COLLATE NOCASE"), (SqlRows{{"bob"}}));
  EXPECT_EQ(Rows("SELECT count(*) FROM Account")[0][0], "6");
}

// A new password is hashed on a worker. While the hash runs the pop-up's
// buttons are off and its edits take no typing; the UI thread's longest
// block while an operator changes his own password, adds an account and
// updates one stays under 100 ms.
TEST_F(AccountManagerTest, AccountChangesNeverHoldTheUiThread) {
  int run = 0;  // every run stores new values: a run may come again
  QString chiefPassword = "chief-pw";
  // Clicks button id of pop and awaits the answer, which must be hashed off the UI thread.
  const auto clickAndAwait = [&](QWidget* pop, int id) {
    QTest::mouseClick(Ctrl<QAbstractButton>(pop, id), Qt::LeftButton);
    auto* dialog = static_cast<PopupDialog*>(pop);
    EXPECT_TRUE(dialog->IsWorking());
    EXPECT_FALSE(Ctrl<QAbstractButton>(pop, id)->isEnabled());
    EXPECT_FALSE(Ctrl<QAbstractButton>(pop, 2)->isEnabled());
    EXPECT_TRUE(Ctrl<QLineEdit>(pop, id == 1 && pop == manager_->User() ? 5027 : 5011)->isReadOnly());
    ASSERT_TRUE(WaitFor([&] { return !dialog->IsWorking(); }));
  };
  const struct {
    const char* name;
    std::function<void()> prepare, change;
    std::function<bool()> stored;
  } flows[] = {
      {"own password",
       [&] { ShowUser(); },
       [&] {
         chiefPassword = QString("own-%1").arg(++run);
         Type(Ctrl(manager_->User(), 5027), chiefPassword);
         Type(Ctrl(manager_->User(), 5028), chiefPassword);
         clickAndAwait(manager_->User(), 1);
       },
       [&] { return QV_cUserDB::LogOn("chief", chiefPassword) == QV_eLogOn::Ok; }},
      {"account added",
       [&] { manager_->ShowWindow(1, QV_cPop_001::kAccountManager); },
       [&] {
         Click(pop_, 3);
         Type(Ctrl(pop_, 5010), QString("teller%1").arg(++run));
         Type(Ctrl(pop_, 5011), "till");
         clickAndAwait(pop_, 1);
       },
       [&] { return QV_cUserDB::LogOn(QString("teller%1").arg(run), "till") == QV_eLogOn::Ok; }},
      {"account updated",
       [&] { manager_->ShowWindow(1, QV_cPop_001::kAccountManager); },
       [&] {
         ClickRow(Row("clerk"));
         Type(Ctrl(pop_, 5011), QString("clerk-%1").arg(++run));
         clickAndAwait(pop_, 4);
       },
       [&] { return QV_cUserDB::LogOn("clerk", QString("clerk-%1").arg(run)) == QV_eLogOn::Ok; }},
  };
  for (const auto& flow : flows) {
    SCOPED_TRACE(flow.name);
    LogOn("chief", chiefPassword);
    EXPECT_LT(MeasureUiBlocks([&](UiBlockMeter& meter) {
                flow.prepare();
                meter.Start();
                flow.change();
              }),
              100);
    EXPECT_TRUE(manager_->Visible().empty());  // stored, so closed
    EXPECT_TRUE(flow.stored());
  }
}

// Hiding a pop-up while its hash runs drops the change; its controls are
// back for the next showing, which stores.
TEST_F(UserPopupTest, HidingDuringTheHashDropsTheChange) {
  LogOn("clerk", "clerk-pw");
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(QV_cUserDB::LogOn("clerk", "wrong"), QV_eLogOn::WrongPassword);
  const int hashMs = int(clock.elapsed());
  QV_cPop_001* pop = ShowUser();
  Type(Ctrl(pop, 5027), "dropped");
  Type(Ctrl(pop, 5028), "dropped");
  QTest::mouseClick(Ctrl<QAbstractButton>(pop, 1), Qt::LeftButton);
  ASSERT_TRUE(pop->IsWorking());
  SaveShot(pop->grab().toImage(), "user_popup_hashing");
  QTest::keyClick(pop, Qt::Key_Escape);
  EXPECT_FALSE(pop->isVisible());
  EXPECT_FALSE(pop->IsWorking());
  EXPECT_TRUE(Ctrl<QAbstractButton>(pop, 1)->isEnabled());
  EXPECT_FALSE(Ctrl(pop, 5029)->isReadOnly());
  RunEvents(3 * hashMs + 200);  // the hash has come by now, and was dropped
  EXPECT_EQ(QV_cUserDB::LogOn("clerk", "clerk-pw"), QV_eLogOn::Ok);

  ShowUser();
  Type(Ctrl(pop, 5027), "kept");
  Type(Ctrl(pop, 5028), "kept");
  Click(pop, 1);
  EXPECT_FALSE(pop->isVisible());
  EXPECT_EQ(QV_cUserDB::LogOn("clerk", "kept"), QV_eLogOn::Ok);
}

// Every editing handler checks the operator's level where it runs, even when
// the pop-up was opened before the level dropped.
TEST_F(PopupTest, HandlersRefuseWithoutTheRights) {
  QString dvrKey = "k-door";
  const struct {
    UINT kind;
    LPARAM parameter;
    int button;
  } table[] = {{2, 1, 1}, {3, AsLParam(&dvrKey), 1}, {3, AsLParam(&dvrKey), 5003}, {10, 0, 1}, {20, 1, 1}};
  for (const auto& row : table) {
    LogOnAs("admin", "1");
    manager_->ShowWindow(row.kind, row.parameter);
    QWidget* pop = manager_->Visible().at(0);
    if (row.kind == 10) Type(Ctrl(pop, 5022), "East");
    LogOnAs("user", "2");
    notices_.clear();
    Click(pop, row.button);
    EXPECT_EQ(Notices(), std::vector<QString>{"You do not have the rights for this operation."}) << row.kind;
    EXPECT_FALSE(pop->isVisible()) << row.kind;
  }
  EXPECT_TRUE(bus_.records.empty());
  EXPECT_TRUE(Rows("SELECT 1 FROM [Group] WHERE strName = 'East'").empty());
}

}  // namespace
