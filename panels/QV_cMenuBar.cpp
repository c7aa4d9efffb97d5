/*
 * Builds a fixed-size dialog whose hidden OK and Cancel buttons are wired to accept and reject.
 * keyPressEvent turns Return or Enter into accept; Escape rejects as in any QDialog.
 */
#include "QV_cMenuBar.h"

#include <QKeyEvent>
#include <QPushButton>

QV_cMenuBar::QV_cMenuBar(QWidget* parent)
    : QDialog(parent), m_pOk(new QPushButton(this)), m_pCancel(new QPushButton(this)) {
  resize(279, 146);  // 186 x 90 dialog units
  m_pOk->setGeometry(194, 11, 75, 23);
  m_pCancel->setGeometry(194, 39, 75, 23);
  m_pOk->hide();
  m_pCancel->hide();
  connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void QV_cMenuBar::keyPressEvent(QKeyEvent* event) {
  // The hidden default button still answers Enter.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
