#pragma once
// The create-DVR pop-up: a new DVR entry in the group the manager gives it,
// validated here and handed to the data facade by UM_CREATE_DVR, which stores
// it with its map rows. It stays open until the main window hides it.
#include <memory>

#include "popup_dialog.h"

struct DvrEntryFields;

class QV_cPop_020 : public PopupDialog {
  Q_OBJECT
 public:
  explicit QV_cPop_020(QWidget* owner);
  ~QV_cPop_020() override;

  // The group of the next new DVR, set by the manager at every request.
  void SetGroup(int group);

 protected:
  void OnPopupInit(LPARAM parameter) override;
  void ForgetPasswords() override;

 private:
  void OnOK();

  int m_nGroup = 0;
  std::unique_ptr<DvrEntryFields> m_pFields;
  QPushButton* m_pOk = nullptr;
};
