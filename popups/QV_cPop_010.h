#pragma once
// The create-group pop-up: a new group with the background of its map. It
// stays open until the main window hides it, so several groups can be made
// one after another.
#include "popup_dialog.h"

class QV_cPop_010 : public PopupDialog {
  Q_OBJECT
 public:
  explicit QV_cPop_010(QWidget* owner);

 protected:
  void OnPopupInit(LPARAM parameter) override;

 private:
  void OnOK();

  QLineEdit* m_pName = nullptr;        // 5022
  QLineEdit* m_pBackground = nullptr;  // 5021
  QPushButton* m_pOk = nullptr;
};
