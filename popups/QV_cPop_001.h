#pragma once
// The user pop-up: the logged-on operator's own password (never shown; empty
// keeps it) and description, and for an administrator the save folder, the
// top map's background and the account manager, which this pop-up owns.
#include <QPointer>

#include "popup_dialog.h"

class QV_cPop_030;

class QV_cPop_001 : public PopupDialog {
  Q_OBJECT
 public:
  explicit QV_cPop_001(QWidget* owner);
  ~QV_cPop_001() override;

  // 1: the top map is on show, so a new background is announced.
  void SetShownMap(int shown) { m_bShownMap = shown; }
  // Hides the account manager too.
  void HideAll();
  QV_cPop_030* AccountManager() const;

  // UM_POPUP_INIT flags: show, or keep hidden and open the account manager.
  static constexpr int kShow = 64;
  static constexpr int kAccountManager = 128;

 protected:
  // parameter: kShow or kAccountManager.
  void OnPopupInit(LPARAM parameter) override;
  void ForgetPasswords() override;

 private:
  void OnOK();
  void OnFindFolder();
  void OnManageAccounts();

  int m_bShownMap = 0;
  // The operator's account: ID, (password: never filled), permission, description.
  QString m_strAccount[4];
  QPointer<QV_cPop_030> m_pPop030;  // owned; a child of the owner window, which may go first

  QLineEdit* m_pUserId = nullptr;       // 5026
  QLineEdit* m_pPassword = nullptr;     // 5027
  QLineEdit* m_pConfirm = nullptr;      // 5028
  QLineEdit* m_pDescription = nullptr;  // 5029
  QLineEdit* m_pBackground = nullptr;   // 5021
  QLineEdit* m_pSaveFolder = nullptr;   // 5022
  QPushButton* m_pFindBackground = nullptr;
  QPushButton* m_pFindFolder = nullptr;
  QPushButton* m_pManage = nullptr;
  QPushButton* m_pOk = nullptr;
};
