#pragma once
// The DVR pop-up: shows a DVR entry read-only. "Modify", once confirmed,
// disconnects the DVR (UM_DISCONNECT_BY_KEY) and makes the entry editable;
// OK then validates and hands the new fields to the data facade
// (UM_CHANGE_DVR). Without Modify, OK stores only the map's background. The
// DVR's password is never shown: empty password edits keep it.
#include <memory>

#include "popup_dialog.h"

struct DvrEntryFields;

class QV_cPop_003 : public PopupDialog {
  Q_OBJECT
 public:
  explicit QV_cPop_003(QWidget* owner);
  ~QV_cPop_003() override;

  // 1: the DVR's map is the one on show, so a new background is announced.
  void SetShownMap(int shown) { m_bShownMap = shown; }

 protected:
  // parameter: QString* the DVR's key (str_nID).
  void OnPopupInit(LPARAM parameter) override;
  void ForgetPasswords() override;

 private:
  void OnModify();
  void OnOK();
  // Fills the model choice with the offered models and selects model; with
  // olderToo an older stored model is shown too (it cannot be chosen again).
  void ShowModel(const QString& model, bool olderToo);
  bool Modifying() const;

  QString m_strNID;
  QString m_strName;
  int m_bShownMap = 0;
  // As stored: group, address, command port, user ID, password, kind code,
  // automatic connection. The password never reaches a widget.
  QString m_strDvrData[7];
  std::unique_ptr<DvrEntryFields> m_pFields;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pModify = nullptr;
};
