/*
 * Hosts the side panel in a dock widget of the main window. Create parents the bar to the main
 * window, installs the panel and keeps the panel's size, which the constructor's handler reapplies
 * each time the bar starts floating. IsHorz tells whether the bar is docked on the top or bottom
 * edge.
 */
#include "QV_cCoolDialogBar.h"

#include <QMainWindow>

#include "QV_cControlDlg.h"

QV_cCoolDialogBar::QV_cCoolDialogBar() {
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  setMinimumSize(kSmallest, kSmallest);
  QObject::connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    if (floating) resize(m_szFloating);
  });
}

bool QV_cCoolDialogBar::Create(QMainWindow* parent, QV_cControlDlg* dlg, const QString& title) {
  if (!parent || !dlg) return false;
  setParent(parent);
  setWindowTitle(title);
  m_pHosted = dlg;
  // Read before the panel's minimum is cleared and its children are built, so this is the panel's
  // own size at hand-over.
  m_szFloating = dlg->size();
  dlg->setMinimumSize(0, 0);
  dlg->Create(this);
  setWidget(dlg);
  return true;
}

bool QV_cCoolDialogBar::IsHorz() const {
  auto* frame = qobject_cast<QMainWindow*>(parentWidget());
  // Floating, or with no main window as parent, counts as not horizontal.
  if (!frame || isFloating()) return false;
  const Qt::DockWidgetArea area = frame->dockWidgetArea(const_cast<QV_cCoolDialogBar*>(this));
  return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}
