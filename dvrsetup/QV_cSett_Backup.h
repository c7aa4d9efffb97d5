#pragma once
// A placeholder page for backups that no window shows: a file location, a
// "Path..." button, "Apply" (does nothing) and "Cancel" (closes the setting
// window).
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class QV_cSett_Backup : public QWidget {
 public:
  explicit QV_cSett_Backup(QWidget* parent = nullptr);

 private:
  QLineEdit* m_edLocation;
  QPushButton* m_btnPath;
  QPushButton* m_btnOK;
  QPushButton* m_btnCancel;
};
