/*
 * Builds the unused backup page at fixed pixel positions. Only Cancel is connected: it posts
 * UM_CLOSE_DVR_SETTING to the main window. "Path..." and "Apply" have no handler, so pressing them
 * does nothing.
 */
#include "QV_cSett_Backup.h"

#include <QLabel>

#include "QV_cUserDB.h"
#include "page_style.h"
#include "qv_messages.h"

using page_style::Tr;

QV_cSett_Backup::QV_cSett_Backup(QWidget* parent)
    : QWidget(parent),
      m_edLocation(new QLineEdit(this)),
      m_btnPath(new QPushButton(Tr("Path..."), this)),
      m_btnOK(new QPushButton(Tr("Apply"), this)),
      m_btnCancel(new QPushButton(Tr("Cancel"), this)) {
  page_style::Prepare(this);
  auto* label = new QLabel(Tr("File location"), this);
  label->setGeometry(20, 23, 100, 16);
  m_edLocation->setGeometry(120, 20, 330, 21);
  m_btnPath->setGeometry(460, 19, 75, 24);
  m_btnOK->setGeometry(420, 384, 75, 24);
  m_btnCancel->setGeometry(498, 384, 75, 24);
  // The posted message carries no arguments, only zeros.
  connect(m_btnCancel, &QPushButton::clicked, this,
          [] { QV_cUserDB::PostToMainWnd(UM_CLOSE_DVR_SETTING, 0, 0); });
}
