/*
 * Keeps the tag's number and screen position, repainting on a new number and moving or hiding it
 * only when the requested position changes.
 */
#include "caption/QV_cGroupTag.h"

#include <QPainter>

#include "color_ref.h"

QV_cGroupTag::QV_cGroupTag(QWidget* parent) : QWidget(parent) {
  resize(kSize, kSize);
  hide();
}

void QV_cGroupTag::SetNumber(int number) {
  m_nNumber = number;
  update();
}

void QV_cGroupTag::SetCell(int cell) {
  m_nCell = cell;
  m_ptPos = {-1, -1};
}

void QV_cGroupTag::Place(int x, int y, int dx, int dy) {
  const QPoint pos(x + dx, y + dy);
  // Compares the offset point, while the hide test below uses x and y alone: x = -5, dx = 5 gives
  // pos.x() 0, yet the tag hides.
  if (pos == m_ptPos) return;
  m_ptPos = pos;
  if (x < 0 || y < 0) {
    hide();
    return;
  }
  setGeometry(QRect(pos, QSize(kSize, kSize)));
  raise();
  show();
}

void QV_cGroupTag::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QString text = QString::number(m_nNumber);
  painter.setPen(ToQColor(RGB(0, 255, 0)));
  const int x = painter.fontMetrics().horizontalAdvance(text) / 2 + 1;
  painter.drawText(QRect(x, 2, width(), height()), Qt::AlignLeft | Qt::AlignTop, text);
}
