/*
 * Shows a conversion's source and target in two read-only fields and lets the operator move the
 * target into another folder with the "▼" button. SetPaths keeps pointers to the caller's strings,
 * showEvent reloads both fields from them each time the dialog appears, and OnSelectFolder writes
 * the new target back through the same pointer. The caller therefore sees the change as soon as a
 * folder is chosen, before OK or Cancel is pressed.
 */
#include "convert/QV_cSaveInfo.h"

#include "convert/conversion_paths.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QV_cSaveInfo::QV_cSaveInfo(QWidget* parent)
    : QDialog(parent), m_pSourceEdit(new QLineEdit(this)), m_pTargetEdit(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Info"));
  m_pSourceEdit->setReadOnly(true);
  m_pTargetEdit->setReadOnly(true);
  m_pSourceEdit->setProperty("ctrlId", kSourceEdit);
  m_pTargetEdit->setProperty("ctrlId", kTargetEdit);
  m_pSourceEdit->setMinimumWidth(360);

  auto* folder = new QPushButton(QStringLiteral("▼"), this);
  folder->setProperty("ctrlId", kFolderButton);
  // Without this the folder button could become the dialog's default button, and Enter would open
  // the folder browser instead of pressing OK.
  folder->setAutoDefault(false);
  connect(folder, &QPushButton::clicked, this, [this] { OnSelectFolder(); });

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Source path :"), this), 0, 0, 1, 2);
  grid->addWidget(m_pSourceEdit, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Target Path :"), this), 2, 0, 1, 2);
  grid->addWidget(m_pTargetEdit, 3, 0);
  grid->addWidget(folder, 3, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

void QV_cSaveInfo::SetPaths(QString* source, QString* target, const QString& sourceFileName) {
  m_pSource = source;
  m_pTarget = target;
  m_strFileName = sourceFileName;
  // A null pointer shows an empty field.
  m_pSourceEdit->setText(source ? *source : QString());
  m_pTargetEdit->setText(target ? *target : QString());
}

void QV_cSaveInfo::showEvent(QShowEvent* event) {
  SetPaths(m_pSource, m_pTarget, m_strFileName);
  QDialog::showEvent(event);
}

QString QV_cSaveInfo::ChooseFolder() {
  return QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), QString(),
                                           QFileDialog::ShowDirsOnly);
}

void QV_cSaveInfo::OnSelectFolder() {
  const QString folder = ChooseFolder();
  // A cancelled browser (empty folder) or a missing target pointer leaves both the caller's target
  // and the field unchanged.
  if (folder.isEmpty() || !m_pTarget) return;
  *m_pTarget = convert::TargetInFolder(folder, m_strFileName);
  // The field shows what was written: folder "/out" with file name "cam1.264" gives
  // "/out/cam1.avi".
  m_pTargetEdit->setText(*m_pTarget);
}

QString QV_cSaveInfo::SourceText() const { return m_pSourceEdit->text(); }
QString QV_cSaveInfo::TargetText() const { return m_pTargetEdit->text(); }
