// Mouse and edit mode of the map viewer. Holding Ctrl arms editing (polled
// every 50 ms): on a DVR's map the cameras capture what lies on their
// preview boxes and the DVR's live windows are hidden. A press on an
// element's point drags it, on a camera's preview box turns the preview;
// every move writes the element's row. Releasing Ctrl ends editing.
#include <QKeyEvent>
#include <QMouseEvent>

#include "QV_cMapElement.h"
#include "map/QV_cMapViewer.h"
#include "QV_cUserInfo.h"
#include "map/map_view_rules.h"
#include "qv_messages.h"

namespace {

constexpr int kShow = 5;  // UM_SHOW_DVR_WINDOWS: show command
constexpr int kHide = 0;

}  // namespace

// ---- edit mode ---------------------------------------------------------------------

bool QV_cMapViewer::CtrlHeld() const { return m_bCtrlKey || (m_CtrlSource && m_CtrlSource()); }

void QV_cMapViewer::PollCtrl() {
  if (!isVisible()) return;
  const bool ctrl = CtrlHeld();
  if (ctrl && m_nEditMode == kIdle)
    BeginEdit();
  else if (!ctrl && m_nEditMode != kIdle)
    EndEdit();
}

void QV_cMapViewer::BeginEdit() {
  if (QV_cUserDB::GetPermision() > 2) return;  // editing needs a log-on
  m_nEditMode = kArmed;
  RefreshCursor();
  if (OnSiteMap()) {
    for (int e = 0; e < ElementCount(); ++e) Element(e)->Capture(rect(), this);
    QVMessage(UM_SHOW_DVR_WINDOWS, WPARAM(m_pUserInfo->GetID()), kHide);
  }
  update();
}

void QV_cMapViewer::EndEdit() {
  if (m_nEditMode == kIdle) return;
  m_nEditMode = kIdle;
  m_nDragged = -1;
  RefreshCursor();
  if (OnSiteMap()) {
    for (int e = 0; e < ElementCount(); ++e) Element(e)->ReleaseCapture();
    QVMessage(UM_SHOW_DVR_WINDOWS, WPARAM(m_pUserInfo->GetID()), kShow);
  }
  update();
}

void QV_cMapViewer::OnKeyUp(int key) {
  if (key == kCtrlKey) EndEdit();
}

void QV_cMapViewer::RefreshCursor() {
  switch (m_nEditMode) {
    case kArmed: setCursor(Qt::OpenHandCursor); break;
    case kDragging:
    case kTurning: setCursor(Qt::ClosedHandCursor); break;
    default: unsetCursor();
  }
}

void QV_cMapViewer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Control) m_bCtrlKey = true;
  QWidget::keyPressEvent(event);
}

void QV_cMapViewer::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Control) m_bCtrlKey = false;
  QWidget::keyReleaseEvent(event);
}

void QV_cMapViewer::focusOutEvent(QFocusEvent* event) {
  m_bCtrlKey = false;  // its release goes elsewhere now
  QWidget::focusOutEvent(event);
}

void QV_cMapViewer::hideEvent(QHideEvent* event) {
  // Map mode goes off: the DVR's windows come back before the grid takes them.
  EndEdit();
  QWidget::hideEvent(event);
}

// ---- mouse ----------------------------------------------------------------------------

void QV_cMapViewer::mousePressEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    OpenContextMenu(pt);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  setFocus();
  if (m_nEditMode != kArmed) return;
  // An element's point before any camera's preview box.
  for (int e = 0; e < ElementCount() && m_nEditMode == kArmed; ++e) {
    if (Counts(e) && Element(e)->ButtonDown(rect(), pt)) {
      m_nDragged = e;
      m_nEditMode = kDragging;
    }
  }
  for (int e = 0; e < ElementCount() && m_nEditMode == kArmed; ++e) {
    if (Counts(e) && Element(e)->BUttonPlayerDown(rect(), pt)) {
      m_nDragged = e;
      m_nEditMode = kTurning;
    }
  }
  RefreshCursor();
}

void QV_cMapViewer::mouseMoveEvent(QMouseEvent* event) {
  if (m_nEditMode != kIdle) {
    // Editing goes on only with Ctrl alone held, with or without the left button.
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) || CtrlHeld();
    const bool other = (event->modifiers() & Qt::ShiftModifier) || (event->buttons() & ~Qt::LeftButton);
    if (!ctrl || other) EndEdit();
  }
  QV_cMapElement* held = Element(m_nDragged);
  if (!held) return;
  const QPoint pt = event->position().toPoint();
  if (m_nEditMode == kDragging)
    held->SetPos(rect(), pt);
  else if (m_nEditMode == kTurning)
    held->SetAngle(rect(), pt);
  else
    return;
  update();
  if (OnSiteMap() && m_nDragged >= map_rules::kFirstCamera) MoveCameraWindow(m_nDragged);
}

void QV_cMapViewer::MoveCameraWindow(int e) {
  const int channel = e - map_rules::kFirstCamera;
  for (int n = 0; n < m_pUserInfo->GetVideoChCount(0); ++n) {
    if (m_pUserInfo->GetChID(0, n) != channel) continue;
    // Only a window that lies on this map (the grid view put it here).
    auto* wnd = dynamic_cast<QWidget*>(m_pUserInfo->Get264_Live(n));
    if (!wnd || wnd->parentWidget() != this) return;
    wnd->setGeometry(Element(e)->GetPos(rect()));
    wnd->raise();
    wnd->show();
    return;
  }
}

void QV_cMapViewer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (m_nEditMode == kDragging || m_nEditMode == kTurning) {
    m_nEditMode = kArmed;
    m_nDragged = -1;
    RefreshCursor();
  }
}

void QV_cMapViewer::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (QWidget* main = window(); main != this) main->setFocus();
  if (OnSiteMap() || m_nEditMode != kIdle) return;
  const QPoint pt = event->position().toPoint();
  for (int e = 0; e < ElementCount(); ++e) {
    if (!Counts(e)) continue;
    if (Element(e)->ButtonDown(rect(), pt)) {
      OpenElement(e);
      return;
    }
    if (Element(e)->BUttonPlayerDown(rect(), pt)) {
      QVMessage(UM_OPEN_CELL, WPARAM(m_nGroup), e);
      return;
    }
  }
}
