/*
 * Builds a modal About box whose title and two fixed lines go through the translation lookup, with
 * an OK button that accepts the dialog.
 */
#include "CAboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "QV_cMultiLanguage.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QV_cMultiLanguage::GetTrans(QStringLiteral("About KARV")));
  auto* layout = new QVBoxLayout(this);
  for (const char* text : {"KARV Version 1.0", "A client for networked CCTV video recorders"}) {
    auto* label = new QLabel(QV_cMultiLanguage::GetTrans(QString::fromLatin1(text)), this);
    // Plain text, so a translation that contains markup is shown as typed and not rendered.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
