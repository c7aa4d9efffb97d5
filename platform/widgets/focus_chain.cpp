#include "focus_chain.h"

#include <QWidget>

namespace focus_chain {

void Leave(QWidget* w) {
  if (!w) return;
  // Each clearFocus walks the widget's ancestors and drops the records that
  // name it; the widgets inside w may be recorded as well.
  for (QWidget* inside : w->findChildren<QWidget*>()) inside->clearFocus();
  w->clearFocus();
}

void Reparent(QWidget* w, QWidget* parent) {
  if (!w) return;
  Leave(w);
  w->setParent(parent);
}

void Reparent(QWidget* w, QWidget* parent, Qt::WindowFlags flags) {
  if (!w) return;
  Leave(w);
  w->setParent(parent, flags);
}

}  // namespace focus_chain
