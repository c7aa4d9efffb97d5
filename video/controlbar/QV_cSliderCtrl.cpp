/*
 * Marks a left press as a drag in progress. Once QSlider has moved to the release point, it sends
 * UM_SEEK with that value to the owner.
 */
#include "controlbar/QV_cSliderCtrl.h"

#include <QMouseEvent>

#include "qv_messages.h"
#include "ui_thread.h"

QV_cSliderCtrl::QV_cSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, 100);
  setFocusPolicy(Qt::NoFocus);
}

void QV_cSliderCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) notDragging_ = 0;
  QSlider::mousePressEvent(event);
}

void QV_cSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) SendTo(owner_, UM_SEEK, WPARAM(value()), 0);
}
