#pragma once
// "Info": shows the source and the target of a conversion and lets the
// operator move the target into another folder (button "▼"). The target
// string of the caller changes as soon as a folder is chosen.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class QV_cSaveInfo : public QDialog {
 public:
  enum Control { kSourceEdit = 1001, kTargetEdit = 1002, kFolderButton = 1003 };

  explicit QV_cSaveInfo(QWidget* parent = nullptr);

  // The caller's strings (kept; they must outlive the dialog) and the source
  // file's name with its extension.
  void SetPaths(QString* source, QString* target, const QString& sourceFileName);

  // Button "▼": asks for a folder and puts the target there.
  void OnSelectFolder();

  QString SourceText() const;
  QString TargetText() const;

 protected:
  // The folder browser; empty when the operator cancels.
  virtual QString ChooseFolder();
  void showEvent(QShowEvent* event) override;

 private:
  QString* m_pSource = nullptr;
  QString* m_pTarget = nullptr;
  QString m_strFileName;
  QLineEdit* m_pSourceEdit;
  QLineEdit* m_pTargetEdit;
};
