/*
 * Stacks views top-down in a vertical QSplitter whose handles are all FixedBar objects, made
 * through createHandle, which ignore mouse presses, moves and releases and paint a solid bar.
 * CreateView gives each row either a fixed height or whatever space is left over.
 */
#include "QV_cSplitt.h"

#include <QPainter>

namespace {

// A bar between two rows that ignores the mouse.
class FixedBar : public QSplitterHandle {
 public:
  FixedBar(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {
    setCursor(Qt::ArrowCursor);
  }

 protected:
  // These empty overrides keep QSplitterHandle's drag handling from running, so the bar never
  // moves.
  void mousePressEvent(QMouseEvent*) override {}
  void mouseMoveEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(40, 40, 44)); }
};

}  // namespace

QV_cSplitt::QV_cSplitt(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  setChildrenCollapsible(false);
  setHandleWidth(kBarWidth);
  setOpaqueResize(false);
}

void QV_cSplitt::CreateView(int row, QWidget* view, int height) {
  insertWidget(row, view);
  if (height > 0) {
    view->setFixedHeight(height);
    setStretchFactor(row, 0);
  } else {
    view->setMinimumHeight(0);
    setStretchFactor(row, 1);
  }
}

QWidget* QV_cSplitt::GetPane(int row, int column) const { return column == 0 ? widget(row) : nullptr; }

QSplitterHandle* QV_cSplitt::createHandle() { return new FixedBar(orientation(), this); }
