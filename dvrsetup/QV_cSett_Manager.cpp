/*
 * Hosts the Event and Network pages in a tab widget and places a backup page directly on itself,
 * hidden. A configuration goes to both tab pages. After an upload, a section code picks which page
 * is handed null instead.
 */
#include "QV_cSett_Manager.h"

#include "QV_cSett_Backup.h"
#include "QV_cSett_Event.h"
#include "QV_cSett_Network.h"
#include "config_layout.h"
#include "page_style.h"

QV_cSett_Manager::QV_cSett_Manager(QWidget* parent)
    : QWidget(parent),
      m_pTab(new QTabWidget(this)),
      m_pEvent(new QV_cSett_Event),
      m_pNetwork(new QV_cSett_Network),
      m_pBackup(new QV_cSett_Backup(this)) {
  page_style::Prepare(this);
  m_pTab->addTab(m_pEvent, QStringLiteral(" Event   "));
  m_pTab->addTab(m_pNetwork, QStringLiteral(" Network   "));
  m_pBackup->hide();  // the library's tab names list "Backup", but no tab shows it
}

void QV_cSett_Manager::resizeEvent(QResizeEvent* event) {
  m_pTab->setGeometry(10, 10, width() - 20, height() - 20);
  // The hidden backup page still follows every resize: 1 pixel right of the tab widget's left
  // edge, 20 pixels below its top, 4 narrower and 23 shorter.
  m_pBackup->setGeometry(11, 30, width() - 24, height() - 43);
  QWidget::resizeEvent(event);
}

void QV_cSett_Manager::SortData(QV_cDvrInfo* cfg) {
  m_pEvent->SortData(cfg);
  m_pNetwork->SetDvrInfo(cfg);
}

void QV_cSett_Manager::SortData(int section) {
  switch (section) {
    case dvrsetting::kAlarmInSection:
    case dvrsetting::kMotionSection:
    // The alarm-in, motion and video-loss codes all fall through to the same reset of the Event
    // page.
    case dvrsetting::kVideoLossSection: m_pEvent->SortData(nullptr); return;
    case dvrsetting::kNetworkSection: m_pNetwork->SetDvrInfo(nullptr); return;
    default: return;
  }
}
