#pragma once
// The log-on dialog: a frameless picture (Icon/login.bmp) with an ID edit
// and a masked password edit on it. Enter in the ID edit moves to the
// password; Enter in the password edit logs on through the site database,
// which checks the password against its stored hash; Escape dismisses the
// dialog and nobody is logged on. A failed attempt names what failed ("ID
// Failed", "Password Failed", "Permission Failed" for an account without
// rights) and keeps the dialog open with the typed text in place.
//
// While the site database holds no account at all the dialog says so and
// asks for the password twice: the ID and password typed make the first
// administrator, who is then logged on; two passwords that differ are told
// as such. When the database will not store
// the account (read-only, or held by another program for longer than a
// moment) the operator is told why and everything typed stays for another try.
//
// The password is checked (or, for the first administrator, hashed) on a
// worker: while the answer is awaited the edits are read-only, a second
// Enter starts nothing, and the window and the live pictures go on. Closing
// the dialog meanwhile drops the answer: nobody is logged on.
//
// The edits take at most the store's account ID and password lengths and
// start empty at every showing. User-interface thread only; modal.
#include <QDialog>
#include <QImage>
#include <QLineEdit>

#include "background_job.h"

enum class QV_eLogOn;

class QV_cLogBox : public QDialog {
 public:
  explicit QV_cLogBox(QWidget* parent = nullptr);

  // Lays the dialog out afresh and runs it: QDialog::Accepted when logged on.
  int DoModal();
  // Whether it creates the first administrator (no account exists).
  bool IsFirstAdministrator() const { return m_bFirstAdministrator; }

  QLineEdit* IdEdit() { return &m_editID; }
  QLineEdit* PasswordEdit() { return &m_editPassword; }
  QLineEdit* ConfirmEdit() { return &m_editConfirm; }

  // Whether a password check or hash is under way.
  bool IsChecking() const { return m_check.IsRunning(); }

  // Enter and the default button never close the dialog by themselves.
  void accept() override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Every way the dialog closes drops a check under way.
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void OnInitDialog();
  void ComfirmLog();
  void OnFirstAdministrator(bool created, const QString& whyNotStored, const QString& id, const QString& password);
  void CheckLogOn(const QString& id, const QString& password);
  void OnLogOn(QV_eLogOn answer);
  // While a check runs the edits take no typing.
  void SetChecking(bool checking);
  // Tells the operator what failed and puts the focus into edit.
  void Fail(const QString& text, QLineEdit* edit);
  void LoggedOn();

  QImage m_pBitmap;
  QLineEdit m_editID;
  QLineEdit m_editPassword;
  QLineEdit m_editConfirm;  // the password again, for the first administrator
  bool m_bFirstAdministrator = false;
  BackgroundJob m_check{"log-on password"};  // the password check or hash under way
};
