#pragma once
// The fields of a DVR entry, shared by the DVR pop-up and the create-DVR
// pop-up: group, name, model, address, command port with the setting port
// beside it, user ID, password and confirmation, automatic connection and the
// background picture of the DVR's map.
#include "popup_rules.h"

class PopupDialog;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

struct DvrEntryFields {
  // Makes the controls in dialog and lays them out in a new grid.
  explicit DvrEntryFields(PopupDialog* dialog);

  QLineEdit* group;        // 5022, read-only
  QLineEdit* name;         // 5023
  QComboBox* kind;         // 5004, a choice of the offered models
  QLineEdit* address;      // 5024
  QLineEdit* port;         // 5025, digits
  QLineEdit* settingPort;  // 5029, read-only: port + 1
  QLineEdit* userId;       // 5026
  QLineEdit* password;     // 5027, masked
  QLineEdit* confirm;      // 5028, masked
  QCheckBox* autoConnect;  // 5041
  QLineEdit* background;   // 5021, read-only
  QPushButton* find;       // 5001
  QGridLayout* grid;

  popuprules::DvrEntry Typed() const;
  // The edit that shows field.
  QLineEdit* Edit(popuprules::DvrField field) const;
  // Makes name to confirm, the model and the check box editable or read-only.
  void SetEditable(bool editable);
  // Empties name to confirm.
  void ClearTyped();
};
