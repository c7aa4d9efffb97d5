// Selection, the Ctrl+click group and the group viewer of the video grid.
#include <QMouseEvent>

#include "QV_cFormView.h"
#include "group/QV_cGroupViewer.h"
#include "qv_messages.h"
#include "ui_thread.h"
#include "window/QV_c264Wnd.h"

void QV_cFormView::ClearSelection() {
  QV_cUserDB::SetChoiceSel(-1);
  for (auto& wnd : m_arr264Wnd) {
    PostTo(wnd.get(), UM_VIDEO_UNSELECT, 0, 0);
    PostTo(wnd.get(), UM_VIDEO_UNSELECT_2, 0, 0);
    wnd->OnShowCtrlMenu(0, 0);
  }
  QVMessage(UM_PTZ_TARGET, WPARAM(std::intptr_t(-1)), 0);
}

void QV_cFormView::OnVideoSelect(MessageWindow* chosen) {
  const int index = IndexOf(chosen);
  for (auto& wnd : m_arr264Wnd) {
    if (static_cast<MessageWindow*>(wnd.get()) != chosen) {
      PostTo(wnd.get(), UM_VIDEO_UNSELECT, 0, 0);
      PostTo(wnd.get(), UM_VIDEO_UNSELECT_2, 0, 0);
    }
    wnd->OnShowCtrlMenu(0, 0);
  }
  QV_cUserDB::SetChoiceSel(index);
  if (index < 0) {
    ClearSelection();
    return;
  }
  if (MapShown()) return;
  QV_c264Wnd* wnd = m_arr264Wnd[std::size_t(index)].get();
  QPoint channel(wnd->GetID(), wnd->GetSubID());
  QVMessage(UM_FOCUS_CHANNEL, AsWParam(chosen), AsLParam(&channel));
}

void QV_cFormView::OnGroupToggle(MessageWindow* chosen) {
  const int index = IndexOf(chosen);
  if (index < 0) return;
  if (MapShown()) {
    EmptyCtrlGroup();
    return;
  }
  Tell(m_CtrlGroup.Toggle(m_arr264Wnd[std::size_t(index)].get()));
}

void QV_cFormView::Tell(const std::vector<CtrlGroup::Notice>& notices) {
  for (const auto& [wnd, number] : notices) {
    // A member removed with its stream is gone: only the others are told.
    if (IndexOf(wnd) >= 0) PostTo(wnd, UM_VIDEO_GROUP_NUMBER, WPARAM(number), 0);
  }
}

void QV_cFormView::EmptyCtrlGroup() { Tell(m_CtrlGroup.Clear()); }

LRESULT QV_cFormView::OnShowGroup(WPARAM close) {
  if (close) {
    if (m_pGroupViewer) PostTo(m_pGroupViewer.get(), UM_GROUP_RETURN, 0, 0);
    return 0;
  }
  // A member the operator floated out on its own stays where he put it.
  std::vector<QV_c264Wnd*> members;
  for (QV_c264Wnd* wnd : m_CtrlGroup.Members())
    if (wnd->parentWidget()) members.push_back(wnd);
  if (members.empty()) return 0;
  if (m_pGroupViewer) {
    // One group view at a time; the earlier one gives its windows back first
    // and goes once this handler is through (a handler below may be its own).
    if (m_pGroupViewer->isVisible()) SendTo(m_pGroupViewer.get(), UM_GROUP_RETURN, 0, 0);
    m_pGroupViewer.release()->deleteLater();
  }
  m_pGroupWnd.fill(nullptr);
  std::copy(members.begin(), members.end(), m_pGroupWnd.begin());
  m_pGroupViewer = std::make_unique<QV_cGroupViewer>(this);
  m_pGroupViewer->Init(m_pGroupWnd.data(), int(members.size()));
  m_pGroupViewer->showMaximized();
  m_pGroupViewer->SetEnvironment();
  m_pGroupViewer->setFocus();
  EmptyCtrlGroup();
  return 1;
}

void QV_cFormView::mousePressEvent(QMouseEvent* event) {
  // A click on the background between and around the cells.
  if (event->button() == Qt::LeftButton) {
    ClearSelection();
    EmptyCtrlGroup();
  } else if (event->button() == Qt::RightButton) {
    EmptyCtrlGroup();
  }
}
