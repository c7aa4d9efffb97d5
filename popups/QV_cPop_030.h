#pragma once
// The account manager (administrators only): the program's accounts with
// their authority; Add proposes a new ID and OK stores it, Update changes the
// selected account, Delete removes it. The account listed first can only be
// looked at; the logged-on administrator cannot rename or delete his own
// account nor change his own authority. Passwords are never loaded into the
// password edit: empty keeps the stored one. Typed texts are trimmed.
#include <memory>
#include <vector>

#include "QV_cUserDB.h"
#include "popup_dialog.h"

class QRadioButton;
class QTreeWidget;

class QV_cPop_030 : public PopupDialog {
  Q_OBJECT
 public:
  explicit QV_cPop_030(QWidget* owner);
  ~QV_cPop_030() override;

  // Reads the accounts again, then shows the manager with the focus.
  void Open();

 protected:
  void OnPopupInit(LPARAM parameter) override;
  void ForgetPasswords() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void ResetControls();
  void OnListClick(int item);
  void OnAdd();
  // While adding: the new account's row shows the ID and authority as they are now.
  void FollowNewAccount();
  void OnOK();
  void OnUpdate();
  void OnDelete();
  // The trimmed name and password; false after telling the operator what is
  // missing. A new account needs a password, a changed one keeps it when empty.
  bool Validate(bool newAccount, QString* name, QString* password);
  QString CheckedPermision() const;

  int m_nCount = 0;
  std::vector<QV_sLogInfo> m_pLogInfo;
  QString m_strNewName = "NewUser";
  int m_bAdding = 0;
  int m_nSel = -1;
  std::unique_ptr<QV_sLogInfo> m_pNewInfo;

  QTreeWidget* m_listAccount = nullptr;  // 5007
  QLineEdit* m_pName = nullptr;          // 5010
  QLineEdit* m_pPassword = nullptr;      // 5011
  QRadioButton* m_btnAll = nullptr;      // 5008
  QRadioButton* m_btnLimit = nullptr;    // 5009
  QPushButton* m_pAdd = nullptr;         // 3
  QPushButton* m_pUpdate = nullptr;      // 4
  QPushButton* m_pDelete = nullptr;      // 5
  QPushButton* m_pOk = nullptr;          // 1
  QPushButton* m_pCancel = nullptr;      // 2
};
