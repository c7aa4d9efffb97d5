#include "group/QV_cGroupViewer.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "QV_cMultiLanguage.h"
#include "focus_chain.h"
#include "qv_messages.h"
#include "ui_thread.h"
#include "window/QV_c264Wnd.h"

namespace {

constexpr int kInset = 2;  // gap around each window inside its cell

// Columns (= rows) of the square grid for count windows; 0 when none fits.
int GridSide(int count) {
  if (count == 1) return 1;
  if (count >= 2 && count <= 4) return 2;
  if (count >= 5 && count <= 9) return 3;
  if (count >= 10 && count <= QV_cGroupViewer::kMaxWindows) return 4;
  return 0;
}

}  // namespace

QRect GroupViewerCell(int count, int index, QSize client) {
  const int side = GridSide(count);
  if (side == 0 || index < 0 || index >= count) return {};
  const int cellWidth = client.width() / side;
  const int cellHeight = client.height() / side;
  return QRect((index % side) * cellWidth + kInset, (index / side) * cellHeight + kInset,
               std::max(cellWidth - 2 * kInset, 0), std::max(cellHeight - 2 * kInset, 0));
}

QV_cGroupViewer::QV_cGroupViewer(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_pOwner(owner) {
  OnInitDialog();
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
}

QV_cGroupViewer::~QV_cGroupViewer() {
  // Windows still shown here belong to the owner: they must not go with the
  // viewer's children. A copy of the child list: each re-parenting takes a
  // child out of it.
  const QObjectList kids = children();
  for (QObject* child : kids) {
    if (auto* wnd = dynamic_cast<QV_c264Wnd*>(child)) {
      wnd->hide();
      focus_chain::Reparent(wnd, m_pOwner);
    }
  }
}

void QV_cGroupViewer::Init(QV_c264Wnd** windows, int count) {
  m_ppWnd = windows;
  m_nCount = windows ? count : 0;
}

void QV_cGroupViewer::Init(QWidget** list, int* order, QWidget* owner) {
  m_pList = list;
  m_pOrder = order;
  m_pOwner = owner;
}

void QV_cGroupViewer::SetEnvironment() {
  if (!m_ppWnd || GridSide(m_nCount) == 0) return;
  for (int i = 0; i < m_nCount; ++i) {
    QV_c264Wnd* wnd = m_ppWnd[i];
    if (!wnd) continue;
    if (wnd->parentWidget() != this) focus_chain::Reparent(wnd, this);
    wnd->setGeometry(GroupViewerCell(m_nCount, i, size()));
    wnd->raise();
    wnd->show();
    wnd->SetInGroup(1);
  }
}

LRESULT QV_cGroupViewer::OnMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == UM_GROUP_RETURN) ShowReturn();
  return 0;
}

void QV_cGroupViewer::ShowReturn() {
  hide();
  auto* owner = dynamic_cast<MessageWindow*>(m_pOwner);
  for (int i = 0; m_ppWnd && i < m_nCount; ++i) {
    QV_c264Wnd* wnd = m_ppWnd[i];
    if (wnd && owner) SendTo(owner, UM_RETURN_WINDOW, AsWParam(static_cast<MessageWindow*>(wnd)), 0);
  }
  DeleteWnd();
  done(QDialog::Accepted);
}

void QV_cGroupViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;  // the viewer stays open
    default: QDialog::keyPressEvent(event);
  }
}

void QV_cGroupViewer::closeEvent(QCloseEvent* event) {
  // Only "Return Viewer" ends the view: the windows must go back first.
  event->ignore();
}

void QV_cGroupViewer::resizeEvent(QResizeEvent*) {
  // Maximising completes after the first layout on most window systems.
  if (isVisible()) SetEnvironment();
}

void QV_cGroupViewer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(menu->addAction(QV_cMultiLanguage::GetTrans("Return Viewer")), &QAction::triggered, this,
                   [this] { ShowReturn(); });
  menu->popup(event->globalPosition().toPoint());
}
