/*
 * Scrolls a channel grid by its first row from clicks on a strip beside it. Each paint reads the
 * thumb's start and length from the body window and keeps them in m_nSlStart and m_nSlEnd; a press
 * passes the click's y, those kept bounds and the body's top and maximum top to
 * slider_step::StepAt, and when it reports a move the new top is written back and UM_GRID_CHANGED
 * broadcast, whose repaint draws the new thumb. A click is therefore judged against the thumb from
 * the last paint.
 */
#include "QV_cSliderCtrl.h"

#include <QMouseEvent>
#include <QPainter>

#include "color_ref.h"
#include "player/QV_cPlayerBG.h"
#include "qv_messages.h"
#include "slider_step.h"

namespace panels {

QV_cSliderCtrl::QV_cSliderCtrl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  QV_cRegedit::OnInitDialog();
  m_brThumb = QBrush(ToQColor(RGB(60, 70, 60)));
  m_brTrack = QBrush(ToQColor(RGB(170, 182, 170)));
}

QV_cSliderCtrl::~QV_cSliderCtrl() { DeleteWnd(); }

LRESULT QV_cSliderCtrl::OnMessage(UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case UM_VIEW_RESIZED: OnMdiSizeNotify(FromParam<const QSize>(lParam)); break;
    case UM_GRID_CHANGED: update(); break;
    default: break;
  }
  return 0;
}

void QV_cSliderCtrl::OnMdiSizeNotify(const QSize* size) {
  if (!size) return;
  // A view of 800 by 600 gives x 783, y 80, 17 wide and 520 high.
  setGeometry(size->width() - kWidth, kTop, kWidth, size->height() - kTop);
  lower();
  // Each resize leaves the strip lowered and hidden; it is not shown again here.
  hide();
  update();
}

void QV_cSliderCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnPress(event->position().toPoint());
}

void QV_cSliderCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click counts as one more press, so quick repeated clicks each take a step.
  if (event->button() == Qt::LeftButton) OnPress(event->position().toPoint());
}

void QV_cSliderCtrl::OnPress(QPoint point) {
  // Keyboard focus goes to the top-level window rather than staying on the strip.
  if (QWidget* main = window(); main && main != this) main->setFocus(Qt::MouseFocusReason);
  StepSlider(point);
}

int QV_cSliderCtrl::StepSlider(QPoint point) {
  // With no body window nothing moves and the result is 0.
  if (!m_pBodyWnd) return 0;
  // m_nSlStart and m_nSlEnd come from the last DrawSlider; before any paint both are 0.
  const auto step = slider_step::StepAt(point.y(), m_nSlStart, m_nSlEnd, m_pBodyWnd->GetTop(), m_pBodyWnd->GetMaxTop());
  if (step.moved) {
    m_pBodyWnd->SetTop(step.top);
    QVMessage(UM_GRID_CHANGED, 0, 0);
  }
  return step.result;
}

void QV_cSliderCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  // Drawn one column to the right, as the strip copies its picture at x 1.
  painter.translate(1, 0);
  painter.fillRect(QRect(QPoint(1, 1), QPoint(14, height() - 2)), m_brTrack);
  DrawSlider(painter);
}

void QV_cSliderCtrl::DrawSlider(QPainter& painter) {
  if (!m_pBodyWnd) return;
  m_nSlStart = m_pBodyWnd->GetSlStart();
  // GetSlEnd is added to the start, so it acts as a length: start 20 and 40 give rows 20 to 59.
  m_nSlEnd = m_nSlStart + m_pBodyWnd->GetSlEnd();
  if (m_nSlEnd > 0) painter.fillRect(QRect(QPoint(2, m_nSlStart), QPoint(13, m_nSlEnd - 1)), m_brThumb);
}

}  // namespace panels
