// The log-on dialog driven through its edits and keys: every way a log-on
// can fail or succeed, the first administrator of an empty account table,
// and Enter and Escape.
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

#include "QV_cLogBox.h"
#include "panel_fixture.h"
#include "shots.h"
#include "ui_block_meter.h"
#include "wait_for.h"

namespace {

constexpr char kPassword[] = "Secret1";

// What one showing of the dialog came to.
struct Outcome {
  int result = -1;        // QDialog::Accepted or Rejected
  QString notice;         // the one notice shown, if any
  bool stayedOpen = false;  // still open after the attempt (then dismissed with Escape)
  QWidget* focus = nullptr;
};

class LogBoxTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    OpenFacade();
    QV_cUserDB::SetLogOff();
  }

  // Accounts that all have kPassword: the administrator "chief", then one
  // account per permission text (its hash copied from chief's row, since the
  // account functions take only "1" and "2").
  void AddAccounts() {
    ASSERT_TRUE(QV_cUserDB::CreateFirstAdministrator("chief", kPassword));
    QV_cUserDB::SetLogOff();
    const auto add = [&](const QString& id, const SqlValue& permission) {
      Sql().Exec(
          "INSERT INTO Account (nPermision, strName, strId, strPwd, strTel, strDescription) "
          "SELECT ?, '', ?, strPwd, '', '' FROM Account WHERE strId = 'chief'",
          {permission, id});
    };
    add("empty", QString(""));
    add("null", nullptr);
    add("letters", QString("abc"));
    add("zero", QString("0"));
    add("one", QString("1"));
    add("two", QString("2"));
    add("o'brien", QString("2"));
  }

  // Enter in edit, and the answer of the check it started (the password is
  // checked on a worker while the dialog goes on).
  void Enter(QLineEdit* edit) {
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !box_.IsChecking(); }));
  }

  // Shows the dialog, types id and password with Enter after each, and
  // dismisses it with Escape when it stays open.
  Outcome Attempt(const QString& id, const QString& password, const QString& confirm = {}) {
    Outcome outcome;
    QTimer::singleShot(0, [&] {
      QTest::keyClicks(box_.IdEdit(), id);
      QTest::keyClick(box_.IdEdit(), Qt::Key_Return);
      QTest::keyClicks(box_.PasswordEdit(), password);
      Enter(box_.PasswordEdit());
      if (box_.IsFirstAdministrator()) {
        QTest::keyClicks(box_.ConfirmEdit(), confirm);
        Enter(box_.ConfirmEdit());
      }
      outcome.stayedOpen = box_.isVisible();
      outcome.focus = box_.focusWidget();
      if (outcome.stayedOpen) QTest::keyClick(box_.focusWidget(), Qt::Key_Escape);
    });
    notices_.clear();
    outcome.result = box_.DoModal();
    const auto& shown = Notices();
    if (!shown.empty()) outcome.notice = shown.back();
    return outcome;
  }

  QV_cLogBox box_;
};

TEST_F(LogBoxTest, EachWayALogOnEnds) {
  AddAccounts();
  const struct {
    const char* id;
    const char* password;
    const char* notice;  // empty: logged on
    int level;
  } table[] = {
      {"   ", kPassword, "ID Failed", 3},
      {"nobody", kPassword, "ID Failed", 3},
      {"chief", "secret1", "Password Failed", 3},  // letter case counts
      {"chief", "", "Password Failed", 3},
      {"chief", "Secret1 ", "", 0},  // typed text is trimmed
      {"empty", kPassword, "Permission Failed", 3},
      {"null", kPassword, "Permission Failed", 3},
      {"letters", kPassword, "Permission Failed", 3},
      {"zero", kPassword, "", 0},
      {"one", kPassword, "", 0},
      {"two", kPassword, "", 2},
      {"o'brien", kPassword, "", 2},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.id);
    QV_cUserDB::SetLogOff();
    const Outcome outcome = Attempt(row.id, row.password);
    const bool loggedOn = QString(row.notice).isEmpty();
    EXPECT_EQ(outcome.result, loggedOn ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(outcome.stayedOpen, !loggedOn);
    EXPECT_EQ(outcome.notice, row.notice);
    EXPECT_EQ(QV_cUserDB::GetPermision(), row.level);
    if (QString(row.notice) == "Password Failed") {
      EXPECT_EQ(outcome.focus, box_.PasswordEdit());
    } else if (QString(row.notice) == "ID Failed") {
      EXPECT_EQ(outcome.focus, box_.IdEdit());
    }
  }
}

TEST_F(LogBoxTest, EnterMovesOnAndEscapeDismisses) {
  AddAccounts();
  bool closedByEnter = true;
  QWidget* focusAfterIdEnter = nullptr;
  QString typedAfterFailure;
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(box_.IdEdit(), "chief");
    QTest::keyClick(box_.IdEdit(), Qt::Key_Return);
    focusAfterIdEnter = box_.focusWidget();
    QTest::keyClicks(box_.PasswordEdit(), "wrong");
    Enter(box_.PasswordEdit());
    closedByEnter = !box_.isVisible();
    typedAfterFailure = box_.IdEdit()->text();
    QTest::keyClick(box_.PasswordEdit(), Qt::Key_Escape);
  });
  EXPECT_EQ(box_.DoModal(), QDialog::Rejected);
  EXPECT_EQ(focusAfterIdEnter, box_.PasswordEdit());
  EXPECT_FALSE(closedByEnter);
  EXPECT_EQ(typedAfterFailure, "chief");  // a failure keeps what was typed
  EXPECT_EQ(QV_cUserDB::GetPermision(), 3);

  // The next showing starts empty, after a dismissal as after a log-on.
  QString idAtShow = "x", passwordAtShow = "x";
  QTimer::singleShot(0, [&] {
    idAtShow = box_.IdEdit()->text();
    passwordAtShow = box_.PasswordEdit()->text();
    QTest::keyClick(box_.IdEdit(), Qt::Key_Escape);
  });
  box_.DoModal();
  EXPECT_EQ(idAtShow, "");
  EXPECT_EQ(passwordAtShow, "");
  EXPECT_EQ(box_.PasswordEdit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(box_.PasswordEdit()->maxLength(), QV_cUserDB::kMaxPasswordLength);
  EXPECT_EQ(box_.IdEdit()->maxLength(), QV_cUserDB::kMaxAccountIdLength);
}

TEST_F(LogBoxTest, AnEmptyTableMakesTheFirstAdministrator) {
  const QImage picture(QString(KARV_PROGRAM_DIR) + "/Icon/login.bmp");
  QImage shown;
  QTimer::singleShot(0, [&] {
    shown = box_.grab().toImage();
    QTest::keyClick(box_.IdEdit(), Qt::Key_Escape);
  });
  box_.DoModal();
  ASSERT_TRUE(box_.IsFirstAdministrator());
  EXPECT_TRUE(box_.ConfirmEdit()->isVisible() || box_.ConfirmEdit()->isVisibleTo(&box_));
  ASSERT_FALSE(picture.isNull());
  // The picture is the dialog's face, the prompt strip below it.
  EXPECT_EQ(shown.height(), picture.height() + 40);
  EXPECT_EQ(shown.pixelColor(20, 20), picture.pixelColor(20, 20));
  SaveShot(shown, "log_on_first_administrator");

  const Outcome mismatch = Attempt("Chief ", kPassword, "Secret2");
  EXPECT_EQ(mismatch.notice, "The two passwords differ: type the same password in both fields.");
  EXPECT_EQ(mismatch.focus, box_.ConfirmEdit());
  EXPECT_FALSE(QV_cUserDB::HasAccounts());

  const Outcome made = Attempt("Chief ", kPassword, kPassword);
  EXPECT_EQ(made.result, QDialog::Accepted);
  EXPECT_EQ(made.notice, "");
  EXPECT_EQ(QV_cUserDB::GetgUser(), "Chief");
  EXPECT_EQ(QV_cUserDB::GetPermision(), 0);
  const auto rows = Sql().Query("SELECT strId, nPermision, strPwd FROM Account");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Chief");
  EXPECT_EQ(rows[0][1], "1");
  EXPECT_TRUE(rows[0][2].startsWith("$argon2id$"));

  // From now on it is the ordinary log-on, on the bare picture.
  QV_cUserDB::SetLogOff();
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(box_.IdEdit(), "chief");
    shown = box_.grab().toImage();
    QTest::keyClick(box_.IdEdit(), Qt::Key_Escape);
  });
  box_.DoModal();
  EXPECT_FALSE(box_.IsFirstAdministrator());
  EXPECT_EQ(shown.size(), picture.size());
  SaveShot(shown, "log_on");
  EXPECT_EQ(Attempt("chief", kPassword).result, QDialog::Accepted);
}

// The database will not take the first administrator: another program holds
// a write transaction, or it is read-only (SQLite's own switch on the
// program's connection, which stops root as a write-protected file stops
// anyone else). The operator is told why at once, keeps what was typed, and
// the next Enter after the cause went away makes the account.
TEST_F(LogBoxTest, AFirstAdministratorTheDatabaseWillNotStoreIsToldAndKeptForAnotherTry) {
  const std::shared_ptr<SqlDatabase> program = QV_cUserDB::GetConnection();
  ASSERT_TRUE(program);
  const struct {
    const char* name;
    std::function<void()> hold, release;
    const char* cause;
  } blocks[] = {
      {"in_use", [&] { Sql().ExecScript("BEGIN IMMEDIATE"); }, [&] { Sql().ExecScript("ROLLBACK"); },
       "The site database is in use by another program. Try again in a moment."},
      {"read-only", [&] { program->ExecScript("PRAGMA query_only = ON"); },
       [&] { program->ExecScript("PRAGMA query_only = OFF"); }, "The site database is read-only."},
  };
  for (const auto& block : blocks) {
    SCOPED_TRACE(block.name);
    QV_cUserDB::SetLogOff();
    Sql().Exec("DELETE FROM Account");
    block.hold();
    std::vector<QString> told;
    qint64 handlingMs = -1;
    bool stayed = false, stillFirst = false;
    QString idKept;
    QWidget* focus = nullptr;
    QTimer::singleShot(0, [&] {
      QTest::keyClicks(box_.IdEdit(), "Chief");
      QTest::keyClick(box_.IdEdit(), Qt::Key_Return);
      QTest::keyClicks(box_.PasswordEdit(), kPassword);
      QTest::keyClick(box_.PasswordEdit(), Qt::Key_Return);
      QTest::keyClicks(box_.ConfirmEdit(), kPassword);
      QElapsedTimer clock;
      clock.start();
      Enter(box_.ConfirmEdit());
      handlingMs = clock.elapsed();
      told = Notices();
      stayed = box_.isVisible();
      stillFirst = box_.IsFirstAdministrator();
      idKept = box_.IdEdit()->text();
      focus = box_.focusWidget();
      SaveShot(box_.grab().toImage(), QString("log_on_first_administrator_not_stored_") + block.name);
      block.release();
      Enter(box_.ConfirmEdit());  // the second try
      if (box_.isVisible()) QTest::keyClick(box_.focusWidget(), Qt::Key_Escape);
    });
    notices_.clear();
    const int result = box_.DoModal();
    EXPECT_EQ(told, std::vector<QString>{QString("The account could not be stored.\n\n") + block.cause});
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(stillFirst);
    EXPECT_EQ(idKept, "Chief");
    EXPECT_EQ(focus, box_.ConfirmEdit());
    // An ordinary statement waits five seconds for a lock; the operator's
    // attempt gives up after a moment (hashing the password included).
    EXPECT_LT(handlingMs, 4500);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(QV_cUserDB::GetgUser(), "Chief");
    EXPECT_EQ(Sql().Query("SELECT count(*) FROM Account"), (SqlRows{{"1"}}));
  }
}

// The password is checked, and the first administrator's hashed, on a
// worker: the UI thread's longest block while an operator makes the first
// administrator, fails with a wrong password and then logs on with the
// right one, and logs off and on again, stays under 100 ms.
TEST_F(LogBoxTest, LogOnsNeverHoldTheUiThread) {
  bool checkedOffThread = true;
  // Types text into edit and presses Enter; when that checks a password,
  // the check must be under way on return, the edits read-only, and its
  // answer is awaited.
  const auto type = [&](QLineEdit* edit, const QString& text) {
    const bool checks =
        edit == box_.ConfirmEdit() || (edit == box_.PasswordEdit() && !box_.IsFirstAdministrator());
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    if (!checks) return;
    checkedOffThread = checkedOffThread && box_.IsChecking() && edit->isReadOnly();
    ASSERT_TRUE(WaitFor([&] { return !box_.IsChecking(); }));
  };
  struct Flow {
    const char* name;
    bool emptyTable;
    std::function<void()> steps;  // inside the shown dialog
    std::vector<QString> notices;
  } flows[] = {
      {"first administrator", true,
       [&] {
         type(box_.IdEdit(), "chief");
         type(box_.PasswordEdit(), kPassword);
         type(box_.ConfirmEdit(), kPassword);
       },
       {}},
      {"wrong, then right password", false,
       [&] {
         type(box_.IdEdit(), "chief");
         type(box_.PasswordEdit(), "wrong");
         type(box_.PasswordEdit(), kPassword);
       },
       {"Password Failed"}},
      {"logged off and on again", false,
       [&] {
         type(box_.IdEdit(), "chief");
         type(box_.PasswordEdit(), kPassword);
       },
       {}},
  };
  for (const Flow& flow : flows) {
    SCOPED_TRACE(flow.name);
    int result = -1;
    const qint64 blockMs = MeasureUiBlocks([&](UiBlockMeter& meter) {
      if (flow.emptyTable) Sql().Exec("DELETE FROM Account");  // also when a run comes again
      QV_cUserDB::SetLogOff();
      notices_.clear();
      QTimer::singleShot(0, [&] {
        meter.Start();  // the dialog is shown
        flow.steps();
        meter.Stop();
        if (box_.isVisible()) QTest::keyClick(box_.focusWidget(), Qt::Key_Escape);
      });
      result = box_.DoModal();
    });
    EXPECT_LT(blockMs, 100);
    EXPECT_TRUE(checkedOffThread);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Notices(), flow.notices);
    EXPECT_EQ(QV_cUserDB::GetgUser(), "chief");
  }
}

// While the check runs the edits take no typing and a second Enter starts
// no second check: one wrong password, one notice.
TEST_F(LogBoxTest, ASecondEnterWhileCheckingStartsNothing) {
  AddAccounts();
  bool checking = false, readOnly = false;
  QString typedMeanwhile;
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(box_.IdEdit(), "chief");
    QTest::keyClicks(box_.PasswordEdit(), "wrong");
    QTest::keyClick(box_.PasswordEdit(), Qt::Key_Return);
    checking = box_.IsChecking();
    readOnly = box_.PasswordEdit()->isReadOnly() && box_.IdEdit()->isReadOnly();
    SaveShot(box_.grab().toImage(), "log_on_checking");
    QTest::keyClicks(box_.PasswordEdit(), "x");
    typedMeanwhile = box_.PasswordEdit()->text();
    QTest::keyClick(box_.PasswordEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !box_.IsChecking(); }));
    RunEvents(50);  // time for a second answer, were there one
    QTest::keyClick(box_.PasswordEdit(), Qt::Key_Escape);
  });
  notices_.clear();
  EXPECT_EQ(box_.DoModal(), QDialog::Rejected);
  EXPECT_TRUE(checking);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(typedMeanwhile, "wrong");
  EXPECT_EQ(Notices(), std::vector<QString>{"Password Failed"});
  EXPECT_FALSE(box_.PasswordEdit()->isReadOnly());
}

// Escape while the right password is being checked closes the dialog at
// once and nobody is logged on when the answer comes; the next showing logs
// on. A dialog destroyed during its check is not reached by the answer.
TEST_F(LogBoxTest, ClosingDuringTheCheckWaitsForNothingAndDropsTheAnswer) {
  AddAccounts();
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(QV_cUserDB::LogOn("chief", "wrong"), QV_eLogOn::WrongPassword);
  const qint64 checkMs = clock.elapsed();
  int result = -1;
  const qint64 blockMs = MeasureUiBlocks([&](UiBlockMeter& meter) {
    QTimer::singleShot(0, [&] {
      meter.Start();
      QTest::keyClicks(box_.IdEdit(), "chief");
      QTest::keyClicks(box_.PasswordEdit(), kPassword);
      QTest::keyClick(box_.PasswordEdit(), Qt::Key_Return);
      QTest::keyClick(box_.PasswordEdit(), Qt::Key_Escape);
    });
    result = box_.DoModal();
    RunEvents(50);  // the window and the loop go on
  });
  EXPECT_LT(blockMs, 100);
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(box_.IsChecking());

  // Destroyed in its own showing, as a window a handler closes goes.
  QPointer<QV_cLogBox> doomed = new QV_cLogBox;
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(doomed->IdEdit(), "chief");
    QTest::keyClicks(doomed->PasswordEdit(), kPassword);
    QTest::keyClick(doomed->PasswordEdit(), Qt::Key_Return);
    EXPECT_TRUE(doomed->IsChecking());
    doomed->deleteLater();
  });
  doomed->DoModal();
  EXPECT_TRUE(doomed.isNull());

  RunEvents(int(3 * checkMs) + 200);  // both answers have come by now, and were dropped
  EXPECT_EQ(QV_cUserDB::GetPermision(), 3);
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(Attempt("chief", kPassword).result, QDialog::Accepted);
}

}  // namespace
