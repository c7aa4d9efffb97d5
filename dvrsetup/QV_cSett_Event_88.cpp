/*
 * Builds a tab widget holding the Setup, Motion Area and Action pages and passes each
 * configuration to all three. Of the notices, only the DVR state notice is forwarded, and only to
 * Motion Area.
 */
#include "QV_cSett_Event_88.h"

#include "QV_cSett_Event.h"
#include "QV_cSett_MotionArea.h"
#include "QV_cSett_Setup.h"
#include "page_style.h"
#include "qv_messages.h"

using page_style::Tr;

QV_cSett_Event_88::QV_cSett_Event_88(QWidget* parent)
    : QWidget(parent),
      m_pTab(new QTabWidget(this)),
      m_pSetup(new QV_cSett_Setup),
      m_pMotionArea(new QV_cSett_MotionArea),
      m_pAction(new QV_cSett_Event) {
  page_style::Prepare(this);
  m_pTab->addTab(m_pSetup, Tr("Setup"));
  m_pTab->addTab(m_pMotionArea, Tr("Motion Area"));
  m_pTab->addTab(m_pAction, Tr("Action"));
}

void QV_cSett_Event_88::resizeEvent(QResizeEvent* event) {
  // The tabs sit 10 pixels in on every side: a 600 x 400 page gives a 580 x 380 tab widget at (10,
  // 10).
  m_pTab->setGeometry(10, 10, width() - 20, height() - 20);
  QWidget::resizeEvent(event);
}

void QV_cSett_Event_88::SortData(QV_cDvrInfo* cfg) {
  m_pDvrInfo = cfg;
  m_pSetup->SortData(cfg);
  m_pMotionArea->SortData(cfg);
  m_pAction->SortData(cfg);
}

// Index 0 is Setup only because it is added first in the constructor.
int QV_cSett_Event_88::IsSetup() const { return m_pTab->currentIndex() == 0 ? 1 : 0; }

LRESULT QV_cSett_Event_88::OnMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == UM_DVR_STATE_NOTICE) m_pMotionArea->OnNotice();
  return 0;
}
