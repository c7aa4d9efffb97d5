#pragma once
// The group pop-up: the background picture of a group's map and, after
// "Modify", the group's name. A rename goes to the data facade
// (UM_RENAME_GROUP), which refuses a name in use.
#include "popup_dialog.h"

class QV_cPop_002 : public PopupDialog {
  Q_OBJECT
 public:
  explicit QV_cPop_002(QWidget* owner);

  // 1: the pop-up is asked by group index for the map on show, whose new
  // background is then announced; 0: by the key of the group's map element.
  void SetShownMap(int shown) { m_bShownMap = shown; }

 protected:
  // parameter: the group index (shown map) or QString* the element's key.
  void OnPopupInit(LPARAM parameter) override;

 private:
  void OnOK();

  int m_nGroup = 0;
  QString m_strElementID;
  int m_bShownMap = 0;
  QString m_strGroupName;
  QLineEdit* m_pName = nullptr;        // 5022
  QLineEdit* m_pBackground = nullptr;  // 5021
  QPushButton* m_pOk = nullptr;
};
