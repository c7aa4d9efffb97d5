/*
 * Builds the host of the Action tab: three QV_cSett_Event_00 pages in a tab control, each loaded
 * from its own event section by SortData. The pages are created without a parent; addTab reparents
 * them to the tab widget, which then owns them.
 */
#include "QV_cSett_Event.h"

#include "QV_cSett_Event_00.h"
#include "page_style.h"
#include "config_layout.h"

namespace {
// Pads the translated title with one space in front and three behind.
QString TabText(const char* text) { return QStringLiteral(" %1   ").arg(page_style::Tr(text)); }
}  // namespace

QV_cSett_Event::QV_cSett_Event(QWidget* parent)
    : QWidget(parent),
      m_pTab(new QTabWidget(this)),
      m_pVideoLoss(new QV_cSett_Event_00),
      m_pSensor(new QV_cSett_Event_00),
      m_pMotion(new QV_cSett_Event_00) {
  page_style::Prepare(this);
  m_pTab->addTab(m_pVideoLoss, TabText("Video loss"));
  m_pTab->addTab(m_pSensor, TabText("Sensor"));
  m_pTab->addTab(m_pMotion, TabText("Motion Detection"));
}

// Keeps a 10-pixel margin around the tab control on every side.
void QV_cSett_Event::resizeEvent(QResizeEvent* event) {
  m_pTab->setGeometry(10, 10, width() - 20, height() - 20);
  QWidget::resizeEvent(event);
}

// All three pages share the same cfg, but each one decodes and uploads a different section.
void QV_cSett_Event::SortData(QV_cDvrInfo* cfg) {
  m_pVideoLoss->SortData(cfg, dvrsetting::kVideoLossSection);
  m_pSensor->SortData(cfg, dvrsetting::kAlarmInSection);
  m_pMotion->SortData(cfg, dvrsetting::kMotionSection);
}
