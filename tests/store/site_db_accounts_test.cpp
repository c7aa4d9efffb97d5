// Operator accounts, permission levels and log-on.
#include <functional>
#include <optional>

#include "background_job.h"
#include "pump.h"

#include "site_db_fixture.h"

namespace {

// Each stored text must match exactly: only "0" and "1" give level 0 and "2" gives 2, while
// anything else, including "", "4", "01" and " 1", falls to 3, the level without rights. So level
// 0 is the most rights and 3 the least.
TEST(PermissionTest, StoredTextGivesTheLevel) {
  const struct {
    const char* text;
    int level;
  } table[] = {{"0", 0}, {"1", 0}, {"2", 2}, {"3", 3}, {"", 3}, {"4", 3}, {"01", 3}, {" 1", 3}, {"x", 3}};
  for (const auto& row : table) {
    EXPECT_EQ(QV_cUserDB::PermisionLevel(row.text), row.level) << '"' << row.text << '"';
    // The log-on array holds the ID, an unused password slot and the permission text. SetLogOn
    // takes the level through the same mapping, so "x" leaves GetPermision at 3 and GetgUser
    // empty.
    const QString logOn[3] = {"someone", "", row.text};
    QV_cUserDB::SetLogOn(logOn);
    EXPECT_EQ(QV_cUserDB::GetPermision(), row.level) << '"' << row.text << '"';
    // Without rights nobody is logged on.
    EXPECT_EQ(QV_cUserDB::GetgUser(), row.level == 3 ? "" : "someone") << '"' << row.text << '"';
  }
  // Logging off must land on the same no-rights state a level-3 log-on gives: level 3 and an empty
  // user.
  QV_cUserDB::SetLogOff();
  EXPECT_EQ(QV_cUserDB::GetPermision(), 3);
  EXPECT_EQ(QV_cUserDB::GetgUser(), "");
}

// The log-on state lives in static members of QV_cUserDB, so each test logs off before opening its
// database, or a session left by an earlier test would change what the account calls allow.
class AccountTest : public SiteDbTest {
 protected:
  void SetUp() override {
    SiteDbTest::SetUp();
    QV_cUserDB::SetLogOff();
    Open();
  }
};

// The order matters. LogOn reports NoAccounts only while the table is empty. A password that trims
// to nothing is refused. The first administrator is created and logged on at level 0. A second
// creation fails once a row exists.
TEST_F(AccountTest, FirstLogOnCreatesTheAdministratorOnce) {
  EXPECT_FALSE(QV_cUserDB::HasAccounts());
  EXPECT_EQ(QV_cUserDB::LogOn("boss", "secret"), QV_eLogOn::NoAccounts);
  EXPECT_FALSE(QV_cUserDB::CreateFirstAdministrator("boss", "  "));
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator(" boss ", "secret"));
  EXPECT_EQ(QV_cUserDB::GetgUser(), "boss");
  EXPECT_EQ(QV_cUserDB::GetPermision(), 0);
  EXPECT_FALSE(QV_cUserDB::CreateFirstAdministrator("other", "secret"));  // no longer empty

  const auto rows = Rows("SELECT nPermision, strId, strPwd FROM Account");
  ASSERT_EQ(rows.size(), 1u);
  // The row stores "1" while the session reports 0; both are level 0 by the mapping tested above.
  EXPECT_EQ(rows[0][0], "1");
  EXPECT_EQ(rows[0][1], "boss");
  EXPECT_TRUE(rows[0][2].startsWith("$argon2id$"));  // never the password itself
}

// The apostrophes in the password and the ID check that quotes in typed text never break the
// stored row or the lookup.
TEST_F(AccountTest, LogOnChecksIdAndPassword) {
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "Se'cret"));
  ASSERT_TRUE(QV_cUserDB::AddAccount("O'Neil", "pw2", "2"));
  QV_cUserDB::SetLogOff();
  const struct {
    const char* id;
    const char* password;
    QV_eLogOn result;
    int level;
  } table[] = {
      {"boss", "Se'cret", QV_eLogOn::Ok, 0},
      {"BOSS", " Se'cret ", QV_eLogOn::Ok, 0},  // IDs ignore case; typed text is trimmed
      {"boss", "se'cret", QV_eLogOn::WrongPassword, 3},
      {"boss", "", QV_eLogOn::WrongPassword, 3},
      {"nobody", "Se'cret", QV_eLogOn::UnknownId, 3},
      {"  ", "Se'cret", QV_eLogOn::UnknownId, 3},
      {"o'neil", "pw2", QV_eLogOn::Ok, 2},
  };
  // Each row starts logged off, so a failed attempt is seen to leave level 3 rather than keep the
  // previous row's session.
  for (const auto& row : table) {
    QV_cUserDB::SetLogOff();
    EXPECT_EQ(QV_cUserDB::LogOn(row.id, row.password), row.result) << row.id << " / " << row.password;
    EXPECT_EQ(QV_cUserDB::GetPermision(), row.level) << row.id << " / " << row.password;
  }
  // The loop's last log-on was "o'neil", so GetLogInfo reports that session's account in its
  // stored spelling "O'Neil" and level "2". An unknown ID empties the first slot instead of
  // leaving the "x" filled in here.
  QString info[4] = {"x", "x", "x", "x"};
  QV_cUserDB::GetLogInfo(info);
  EXPECT_EQ(info[0], "O'Neil");
  EXPECT_EQ(info[1], "");  // stored passwords are not handed out
  EXPECT_EQ(info[2], "2");
  QV_cUserDB::GetLogInfo(info, "ghost");
  EXPECT_EQ(info[0], "");

  // An empty stored permission maps to level 3, so the right password yields NoRights rather than
  // Ok, and no session is opened.
  Sql().Exec("UPDATE Account SET nPermision = '' WHERE strId = 'O''Neil'");
  QV_cUserDB::SetLogOff();
  EXPECT_EQ(QV_cUserDB::LogOn("O'Neil", "pw2"), QV_eLogOn::NoRights);
  EXPECT_EQ(QV_cUserDB::GetPermision(), 3);
}

// A row with an empty ID is added so that an update made while logged off, when the session's user
// name is empty, is shown not to touch that row.
TEST_F(AccountTest, OwnAccountUpdateNeedsSomeoneLoggedOn) {
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "old"));
  ASSERT_TRUE(QV_cUserDB::AddAccount("clerk", "pw", "2"));
  Sql().Exec("INSERT INTO Account (nPermision, strId, strPwd, strDescription) VALUES ('2', '', 'x', 'blank id')");
  QV_cUserDB::SetLogOff();
  EXPECT_FALSE(QV_cUserDB::UpdateAccount("new", "changed"));
  EXPECT_EQ(Rows("SELECT strDescription FROM Account WHERE strId = ''")[0][0], "blank id");

  ASSERT_EQ(QV_cUserDB::LogOn("clerk", "pw"), QV_eLogOn::Ok);
  // An empty new password keeps the old one, so "pw" still logs on. A non-empty one replaces it,
  // so "pw" then fails.
  ASSERT_TRUE(QV_cUserDB::UpdateAccount("", "desk 4"));  // blank keeps the password
  EXPECT_EQ(QV_cUserDB::LogOn("clerk", "pw"), QV_eLogOn::Ok);
  ASSERT_TRUE(QV_cUserDB::UpdateAccount("fresh", "desk 4"));
  EXPECT_EQ(QV_cUserDB::LogOn("clerk", "pw"), QV_eLogOn::WrongPassword);
  EXPECT_EQ(QV_cUserDB::LogOn("clerk", "fresh"), QV_eLogOn::Ok);
  EXPECT_EQ(Rows("SELECT strDescription FROM Account WHERE strId = 'clerk'")[0][0], "desk 4");

  // The session's row is deleted behind its back, and both kinds of update must then report
  // failure instead of success on zero rows.
  Sql().Exec("DELETE FROM Account WHERE strId = 'clerk'");  // gone meanwhile: nothing was changed
  EXPECT_FALSE(QV_cUserDB::UpdateAccount("", "desk 5"));
  EXPECT_FALSE(QV_cUserDB::UpdateAccount("other", "desk 5"));
}

// While clerk holds level 0, the manager accepts calls. The ID check ignores case, so "CLERK"
// collides with "clerk", and "3" is refused as a level to give. An empty password in ChangeAccount
// keeps the old one, so teller logs on with "pw".
TEST_F(AccountTest, AccountManagerNeedsAnAdministrator) {
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "pw"));
  ASSERT_TRUE(QV_cUserDB::AddAccount("clerk", "pw", "2"));
  EXPECT_FALSE(QV_cUserDB::AddAccount("CLERK", "pw", "2"));  // the ID is taken
  EXPECT_FALSE(QV_cUserDB::AddAccount("x", "pw", "3"));
  ASSERT_TRUE(QV_cUserDB::ChangeAccount("clerk", "teller", "", "1"));
  EXPECT_EQ(QV_cUserDB::LogOn("teller", "pw"), QV_eLogOn::Ok);  // password kept
  EXPECT_EQ(QV_cUserDB::GetPermision(), 0);

  // Boss demotes teller to "2". Teller then logs on at level 2, so every manager call is refused
  // and at least one notice is raised.
  ASSERT_EQ(QV_cUserDB::LogOn("boss", "pw"), QV_eLogOn::Ok);
  ASSERT_TRUE(QV_cUserDB::ChangeAccount("teller", "teller", "", "2"));
  ASSERT_EQ(QV_cUserDB::LogOn("teller", "pw"), QV_eLogOn::Ok);
  EXPECT_FALSE(QV_cUserDB::AddAccount("x", "pw", "2"));
  EXPECT_FALSE(QV_cUserDB::ChangeAccount("boss", "boss", "hijack", "2"));
  EXPECT_FALSE(QV_cUserDB::DeleteAccount("boss"));
  EXPECT_FALSE(Notices().empty());

  std::vector<QV_sLogInfo> accounts;
  ASSERT_TRUE(QV_cUserDB::GetAllLogInfo(&accounts));
  ASSERT_EQ(accounts.size(), 2u);
  // Boss's "1" sorts before teller's "2".
  EXPECT_EQ(accounts[0].strId, "boss");  // by permission
  EXPECT_EQ(accounts[1].strId, "teller");
  for (const auto& a : accounts) EXPECT_EQ(a.strPwd, "");

  ASSERT_EQ(QV_cUserDB::LogOn("boss", "pw"), QV_eLogOn::Ok);
  // The deletion finds "teller" from "TELLER" because only one spelling exists.
  ASSERT_TRUE(QV_cUserDB::DeleteAccount("TELLER"));
  EXPECT_EQ(QV_cUserDB::LogOn("teller", "pw"), QV_eLogOn::UnknownId);
}

// What the account manager refuses, in order on one table: boss is listed
// first, chief is logged on.
TEST_F(AccountTest, ManagerKeepsTheFirstAccountAndTheOwnRights) {
  // The rows run in order on shared state. Chief, level "1" and logged on, tries each change in
  // turn, so later rows see what earlier ones did: clerk is promoted before it is deleted.
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "pw"));
  ASSERT_TRUE(QV_cUserDB::AddAccount("chief", "pw", "1"));
  ASSERT_TRUE(QV_cUserDB::AddAccount("clerk", "pw", "2"));
  ASSERT_EQ(QV_cUserDB::LogOn("chief", "pw"), QV_eLogOn::Ok);
  const char* const ownRights = "You cannot change your own rights.";
  const char* const first = "The first account cannot be changed or deleted.";
  const struct {
    const char* what;
    std::function<bool()> change;
    bool done;
    const char* notice;
  } table[] = {
      {"own rights", [] { return QV_cUserDB::ChangeAccount("chief", "chief", "", "2"); }, false, ownRights},
      {"own account", [] { return QV_cUserDB::DeleteAccount("CHIEF"); }, false, "You cannot delete your own account."},
      {"first changed", [] { return QV_cUserDB::ChangeAccount("boss", "boss", "x", "1"); }, false, first},
      {"first deleted", [] { return QV_cUserDB::DeleteAccount("Boss"); }, false, first},
      {"no such account", [] { return QV_cUserDB::DeleteAccount("ghost"); }, false, nullptr},
      {"own ID", [] { return QV_cUserDB::ChangeAccount("chief", "head", "", "1"); }, false,
       "You cannot rename your own account."},
      {"own password", [] { return QV_cUserDB::ChangeAccount("chief", "chief", "new", "1"); }, true, nullptr},
      {"another's rights", [] { return QV_cUserDB::ChangeAccount("clerk", "clerk", "", "1"); }, true, nullptr},
      {"another deleted", [] { return QV_cUserDB::DeleteAccount("clerk"); }, true, nullptr},
  };
  // Notices are cleared per row, so each row is checked against its own notice alone. A null
  // notice means the call must fail or succeed silently.
  for (const auto& row : table) {
    notices_.clear();
    EXPECT_EQ(row.change(), row.done) << row.what;
    EXPECT_EQ(Notices(), row.notice ? std::vector<QString>{row.notice} : std::vector<QString>{}) << row.what;
  }
  EXPECT_EQ(QV_cUserDB::GetgUser(), "chief");
  EXPECT_EQ(QV_cUserDB::GetPermision(), 0);
  // After the table, clerk is gone, boss and chief keep "1", and chief's own password change took
  // effect.
  EXPECT_EQ(Rows("SELECT strId, nPermision FROM Account ORDER BY rowid"), (SqlRows{{"boss", "1"}, {"chief", "1"}}));
  EXPECT_EQ(QV_cUserDB::LogOn("chief", "new"), QV_eLogOn::Ok);
}

// A table from before IDs were kept unique may hold case variants of one ID:
// a change or deletion touches only the row of that spelling.
TEST_F(AccountTest, ChangesTouchOneRowOfCaseVariants) {
  // With the two case variants inserted straight into the table, the exact spelling picks the row:
  // "BOB" removes only "BOB", and "Bob" promotes only "Bob" while "bob" stays at "2".
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "pw"));
  Sql().Exec("INSERT INTO Account (nPermision, strId, strPwd) VALUES ('2', 'bob', 'x'), ('2', 'BOB', 'y')");
  ASSERT_TRUE(QV_cUserDB::DeleteAccount("BOB"));
  EXPECT_EQ(Rows("SELECT strId FROM Account ORDER BY rowid"), (SqlRows{{"boss"}, {"bob"}}));
  Sql().Exec("INSERT INTO Account (nPermision, strId, strPwd) VALUES ('2', 'Bob', 'z')");
  ASSERT_TRUE(QV_cUserDB::ChangeAccount("Bob", "Bob", "", "1"));
  EXPECT_EQ(Rows("SELECT strId, nPermision FROM Account ORDER BY rowid"),
            (SqlRows{{"boss", "1"}, {"bob", "2"}, {"Bob", "1"}}));
}

// IDs and passwords longer than the log-on dialog takes would make accounts
// nobody can log on with.
TEST_F(AccountTest, TextsLongerThanTheLogOnTakesAreRefused) {
  // Lengths are counted after trimming. A password padded with spaces to kMaxPasswordLength + 2
  // characters is accepted because it trims to exactly the limit, while one untrimmed extra
  // character is refused.
  const QString longest(QV_cUserDB::kMaxPasswordLength, 'p');
  const QString tooLong = longest + "p";
  const QString longestId(QV_cUserDB::kMaxAccountIdLength, 'i');
  EXPECT_FALSE(QV_cUserDB::CreateFirstAdministrator("boss", tooLong));
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", " " + longest + " "));  // counted trimmed
  EXPECT_FALSE(QV_cUserDB::AddAccount(longestId + "i", "pw", "2"));
  EXPECT_FALSE(QV_cUserDB::AddAccount("clerk", tooLong, "2"));
  ASSERT_TRUE(QV_cUserDB::AddAccount(longestId, longest, "2"));
  EXPECT_FALSE(QV_cUserDB::ChangeAccount(longestId, longestId, tooLong, "2"));
  EXPECT_FALSE(QV_cUserDB::UpdateAccount(tooLong, "desk"));
  EXPECT_EQ(QV_cUserDB::LogOn(longestId, longest), QV_eLogOn::Ok);
}

// No one can take level 0 from the only level-0 row. Guest, listed first, has no rights, so the
// first-account rule does not apply to solo. The session's "ghost" row is absent, so the
// own-rights rule does not apply either. Only the last-administrator check can refuse.
TEST_F(AccountTest, TheLastAdministratorKeepsAllRights) {
  // The session's own row went meanwhile; the listed-first account has no rights.
  Sql().Exec("INSERT INTO Account (nPermision, strId, strPwd) VALUES ('', 'guest', 'x'), ('0', 'solo', 'x')");
  const QString ghost[3] = {"ghost", "", "1"};
  QV_cUserDB::SetLogOn(ghost);
  EXPECT_FALSE(QV_cUserDB::ChangeAccount("solo", "solo", "", "2"));
  EXPECT_FALSE(QV_cUserDB::DeleteAccount("solo"));
  EXPECT_EQ(Notices(), std::vector<QString>(2, "At least one account must keep all rights."));
  // "1" still maps to level 0, so solo keeps all rights and the change is allowed.
  EXPECT_TRUE(QV_cUserDB::ChangeAccount("solo", "solo", "", "1"));  // still an administrator
  EXPECT_EQ(Rows("SELECT nPermision FROM Account WHERE strId = 'solo'")[0][0], "1");
}

// The windows' forms hash and check on a worker; the database is read again
// when the answer comes, so what changed meanwhile counts: a password
// changed during its check fails, rights lost during a hash store nothing,
// and another operator logged on meanwhile keeps his own account.
TEST_F(AccountTest, AnAnswerMeetsTheDatabaseAsItIsWhenItComes) {
  // The job overloads hash or check on a BackgroundJob and report through the callback. Each row
  // starts boss's session, launches the work, changes the database or session, then waits for the
  // callback, which must report failure and leave the state unchanged.
  ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("boss", "pw"));
  ASSERT_TRUE(QV_cUserDB::AddAccount("clerk", "pw", "2"));
  BackgroundJob job;
  std::optional<bool> stored;
  const auto keep = [&](bool ok) { stored = ok; };
  const struct {
    const char* name;
    std::function<void()> start, meanwhile;
    std::function<bool()> unchanged;
  } table[] = {
      {"password changed during the check",
       [&] {
         QV_cUserDB::SetLogOff();
         // Any answer other than Ok is stored as false, so the row fails unless the check passed
         // against the changed password.
         QV_cUserDB::LogOn(&job, "clerk", "pw", [&](QV_eLogOn answer) { stored = answer == QV_eLogOn::Ok; });
       },
       [&] { Sql().Exec("UPDATE Account SET strPwd = 'x' || strPwd WHERE strId = 'clerk'"); },
       [] { return QV_cUserDB::GetPermision() == 3; }},
      {"rights lost during the hash",
       [&] { QV_cUserDB::AddAccount(&job, "teller", "pw", "2", keep); },
       [&] { QV_cUserDB::SetLogOff(); },
       [&] { return Rows("SELECT 1 FROM Account WHERE strId = 'teller'").empty(); }},
      {"another operator logged on meanwhile",
       [&] { QV_cUserDB::UpdateAccount(&job, "new", "desk of boss", keep); },
       [&] {
         // A new session as clerk replaces boss's, so the update begun for boss must not land on
         // either account.
         const QString clerk[3] = {"clerk", "", "2"};
         QV_cUserDB::SetLogOn(clerk);
       },
       [&] { return Rows("SELECT 1 FROM Account WHERE strDescription = 'desk of boss'").empty(); }},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const QString boss[3] = {"boss", "", "1"};
    QV_cUserDB::SetLogOn(boss);
    stored.reset();
    row.start();
    // The job still running shows the work was handed off rather than finished inline, so the
    // meanwhile step falls inside it.
    ASSERT_TRUE(job.IsRunning());
    row.meanwhile();
    // The callback runs only while events are pumped, so this waits until the answer has met the
    // changed database.
    ASSERT_TRUE(PumpUntil([&] { return stored.has_value(); }));
    EXPECT_FALSE(*stored);
    EXPECT_TRUE(row.unchanged());
  }
}

}  // namespace
