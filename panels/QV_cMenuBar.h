#pragma once
// A plain dialog of the panel library that no part of the program creates:
// it shows its empty page with two hidden buttons and ends, as a plain
// dialog does, on Enter (accepted) or Escape (rejected).
#include <QDialog>

class QPushButton;

class QV_cMenuBar : public QDialog {
 public:
  explicit QV_cMenuBar(QWidget* parent = nullptr);

  QPushButton* OkButton() const { return m_pOk; }
  QPushButton* CancelButton() const { return m_pCancel; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPushButton* m_pOk;
  QPushButton* m_pCancel;
};
