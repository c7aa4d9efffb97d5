#pragma once
// The fields of the two group pop-ups: the group's name (with a button
// beside it, when given) and the background picture of its map with its Find
// button, above OK and CANCEL. The whole layout of the dialog.
class PopupDialog;
class QLineEdit;
class QPushButton;
class QWidget;

struct GroupFields {
  GroupFields(PopupDialog* dialog, const char* findText, QWidget* besideName);

  QLineEdit* name;        // 5022
  QLineEdit* background;  // 5021, read-only
  QPushButton* find;      // 5001
  QPushButton* ok;        // 1
};
