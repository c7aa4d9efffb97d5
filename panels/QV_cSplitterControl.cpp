/*
 * Turns one press, drag and release into a single move of the bar. The press records the bar's
 * centre; each move maps the pointer into the parent's coordinates, clamps it to the low and high
 * limits and shows a rubber-band line there; the release hides the line, recentres the bar on the
 * last position and sends the distance to the parent. The limits start out collapsed onto the
 * bar's own centre when it is placed, so the bar cannot move until the parent calls SetDragRange.
 */
#include "QV_cSplitterControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>

#include "color_ref.h"
#include "message_window.h"
#include "qv_messages.h"
#include "ui_thread.h"

QV_cSplitterControl::QV_cSplitterControl(QWidget* parent, int id) : QWidget(parent), m_nId(id) {
  // The line belongs to the parent, not the bar, so it can be shown anywhere along the parent's
  // area; Qt deletes it with the parent.
  m_pDragLine = new QRubberBand(QRubberBand::Line, parent);
}

void QV_cSplitterControl::CreateOver(const QRect& place) {
  // A place 5 wide and 400 high gives axis 1, a vertical bar.
  m_nAxis = place.width() < place.height() ? 1 : 2;
  QRect bar = place;
  if (m_nAxis == 1) {
    bar.setWidth(kThickness);
  } else {
    bar.setHeight(kThickness);
  }
  setGeometry(bar);
  setCursor(m_nAxis == 1 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  show();
  // Below 0, above 0 and the bar's own centre leave a range of one point until the parent widens
  // it.
  SetDragRange(0, 0, -1);
}

void QV_cSplitterControl::SetDragRange(int below, int above, int root) {
  // Root -1 on a bar centred at 100, with below 30 and above 50, gives limits 70 to 150.
  if (root < 0) root = Center();
  m_nLowLimit = root - below;
  m_nHighLimit = root + above;
}

int QV_cSplitterControl::Center() const {
  const QRect r = geometry();
  return m_nAxis == 1 ? r.left() + r.width() / 2 : r.top() + r.height() / 2;
}

void QV_cSplitterControl::MoveCenterTo(QPoint pt) {
  QRect r = geometry();
  if (m_nAxis == 1) {
    // Keeps the bar centred on pt: width 5 and x 120 give left 118.
    r.moveLeft(pt.x() - r.width() / 2);
  } else {
    r.moveTop(pt.y() - r.height() / 2);
  }
  setGeometry(r);
}

void QV_cSplitterControl::DrawDragLine(int position) {
  const QRect bar = geometry();
  m_pDragLine->setGeometry(m_nAxis == 1 ? QRect(position - 1, bar.top(), 3, bar.height())
                                        : QRect(bar.left(), position - 1, bar.width(), 3));
  m_pDragLine->show();
  m_pDragLine->raise();
}

void QV_cSplitterControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_bDragging = true;
  // The drag starts at the bar's centre, not at the pointer, so a click with no move sends a
  // distance of 0.
  m_nDragPos = m_nPressPos = Center();
  DrawDragLine(m_nDragPos);
}

void QV_cSplitterControl::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bDragging || !parentWidget()) return;
  // Mapped into the parent's coordinates so the position compares with the limits.
  const QPoint at = parentWidget()->mapFromGlobal(event->globalPosition().toPoint());
  // max keeps std::clamp's bounds in order when the high limit is below the low one; the position
  // is then the low limit.
  m_nDragPos = std::clamp(m_nAxis == 1 ? at.x() : at.y(), m_nLowLimit, std::max(m_nLowLimit, m_nHighLimit));
  DrawDragLine(m_nDragPos);
}

void QV_cSplitterControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_bDragging) return;
  m_bDragging = false;
  m_pDragLine->hide();
  MoveCenterTo(m_nAxis == 1 ? QPoint(m_nDragPos, 0) : QPoint(0, m_nDragPos));
  QV_sSplitterNotify notify;
  // Positive means right or down: a bar moved from 100 to 140 sends 40.
  notify.distance = m_nDragPos - m_nPressPos;
  // The message goes only to a parent that is a MessageWindow; otherwise the bar moves without
  // telling anyone.
  if (auto* owner = dynamic_cast<MessageWindow*>(parentWidget()))
    SendTo(owner, UM_SPLITTER_MOVED, WPARAM(m_nId), AsLParam(&notify));
}

void QV_cSplitterControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
  painter.setPen(ToQColor(RGB(200, 200, 200)));
  painter.setBrush(ToQColor(RGB(200, 220, 220)));
  painter.drawRect(r.adjusted(1, 1, -2, -2));
}
