// Where the video windows go: grid cells, the map viewer's camera elements,
// back from the group viewer or a pop-up; and the view's own painting.
#include <QPainter>
#include <QResizeEvent>

#include "QV_cFormView.h"
#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "focus_chain.h"
#include "grid_layout.h"
#include "map/QV_cMapViewer.h"
#include "qv_messages.h"
#include "ui_thread.h"
#include "window/QV_c264Wnd.h"

namespace {

constexpr int kFirstCameraElement = 20;  // camera n of a site's map is element 20 + n
constexpr int kMaxChannels = 16;
constexpr QSize kPageButtonSize(28, 19);

// A window the layouts move: not popped out (it has a parent) and not shown
// by the group viewer.
bool Placeable(const QV_c264Wnd& wnd) { return wnd.parentWidget() && !wnd.GetInGroup(); }

void Adopt(QV_c264Wnd& wnd, QWidget* parent) {
  // Reparenting only when the parent differs keeps a window that is already in place from being
  // hidden and reinserted on every layout.
  if (wnd.parentWidget() != parent) focus_chain::Reparent(&wnd, parent);  // hides it
}

// Slot of wnd among the live windows of site (by enabled channel); -1 when none.
int LiveSlotOf(const QV_cUserInfo* site, const QV_c264Wnd* wnd) {
  if (!site) return -1;
  for (int n = 0; n < kMaxChannels; ++n)
    if (site->Get264_Live(n) == static_cast<const MessageWindow*>(wnd)) return n;
  return -1;
}

}  // namespace

void QV_cFormView::SetMapViewer(QV_cMapViewer* viewer) { m_pMapViewer = viewer; }

bool QV_cFormView::MapShown() const { return m_pMapViewer && !m_pMapViewer->isHidden(); }

// ---- grid -----------------------------------------------------------------------

void QV_cFormView::LayOut(int start) {
  // In map mode the map viewer holds the windows, and PlaceOnMap lays them out instead.
  if (MapShown()) return;
  const QSize cell = grid_layout::CellSize(size(), m_szGrid);
  if (cell.isEmpty()) return;  // no room left of the strip
  m_szCell = cell;
  const int columns = m_szGrid.width();
  const int n = int(m_arr264Wnd.size());
  // For a 4x4 grid scrolled to row 2, first is 8 and pageEnd is 4 * (2 + 4) = 24, so indices 8 to
  // 23 are shown.
  const int first = m_nFirstRow * columns;
  const int pageEnd = columns * (m_nFirstRow + m_szGrid.height());
  setUpdatesEnabled(false);  // one repaint for the whole move
  // Only windows from start up to the first visible one are hidden and brought home. Windows
  // before start, popped-out windows and group members are left as they are.
  for (int i = std::max(start, 0); i < first && i < n; ++i) {
    QV_c264Wnd& wnd = *m_arr264Wnd[std::size_t(i)];
    if (!Placeable(wnd)) continue;
    wnd.hide();
    Adopt(wnd, this);
  }
  // Visible windows get their title as tooltip and a cell. Windows past the page are hidden and
  // lose the tooltip.
  for (int i = first; i < n; ++i) {
    QV_c264Wnd& wnd = *m_arr264Wnd[std::size_t(i)];
    if (!Placeable(wnd)) continue;
    Adopt(wnd, this);
    if (i < pageEnd) {
      wnd.setToolTip(wnd.GetTitle());
      PlaceInCell(&wnd, i - first);
    } else {
      wnd.setToolTip({});
      wnd.hide();
    }
  }
  setUpdatesEnabled(true);
  update();  // the scroll strip
}

void QV_cFormView::PlaceInCell(QV_c264Wnd* wnd, int visibleIndex) {
  const QPoint at = grid_layout::CellPosition(visibleIndex, size(), m_szGrid, m_szCell);
  // One pixel less than the cell leaves a line between neighbouring windows.
  wnd->setGeometry(QRect(at, m_szCell - QSize(1, 1)));
  // Lowered below the page buttons, which PlacePageButtons raises among the same children.
  wnd->lower();
  wnd->show();
}

void QV_cFormView::OnSetLayout(const QPoint* division) {
  if (!division) return;
  const QSize grid(division->x(), division->y());
  // An invalid division leaves the grid, the scroll position and the selection unchanged.
  if (!grid_layout::IsValidGrid(grid)) return;
  m_szGrid = grid;
  // Scrolling restarts at the top row, and the selection is cleared before the new layout.
  m_nFirstRow = 0;
  ClearSelection();
  LayOut(0);
}

void QV_cFormView::OnPage(int step) {
  const int n = int(m_arr264Wnd.size());
  // Paging is refused at either end. Otherwise step rows are scrolled, the selection is cleared
  // and the grid is laid out again.
  if (step > 0 && !grid_layout::CanPageDown(m_nFirstRow, n, m_szGrid)) return;
  if (step < 0 && !grid_layout::CanPageUp(m_nFirstRow)) return;
  m_nFirstRow += step;
  ClearSelection();
  LayOut(0);
}

// ---- map --------------------------------------------------------------------------

void QV_cFormView::PlaceOnMap() {
  if (!m_pMapViewer) return;
  const QV_cUserInfo* dvr = m_pMapViewer->m_pUserInfo;
  int slot = 0;  // the map DVR's live windows come in channel order
  for (auto& owned : m_arr264Wnd) {
    QV_c264Wnd* wnd = owned.get();
    const bool onMap = dvr && slot < kMaxChannels && dvr->Get264_Live(slot) == static_cast<MessageWindow*>(wnd);
    // The slot advances only on a match, so the map DVR's live windows must lie in the list in
    // channel order. For example, with A, B, C and live slots 0 = A and 1 = C: A gets 0, B gets -1
    // and is hidden, C gets 1.
    const int mySlot = onMap ? slot++ : -1;
    // The slot is counted before the Placeable test, so a group-viewer member still uses up its
    // channel.
    if (Placeable(*wnd)) PlaceOnMap(wnd, mySlot);
  }
}

void QV_cFormView::PlaceOnMap(QV_c264Wnd* wnd, int n) {
  // The window moves to the map viewer even when it ends up hidden, so it leaves the grid.
  Adopt(*wnd, m_pMapViewer);
  wnd->setToolTip({});
  const QV_cUserInfo* dvr = m_pMapViewer->m_pUserInfo;
  const auto* elements = m_pMapViewer->m_pArrMap;
  QRect box;
  if (dvr && n >= 0 && elements) {
    // The element index is the channel id of slot n plus 20. An index past the element list leaves
    // box empty.
    const std::size_t e = std::size_t(dvr->GetChID(0, n) + kFirstCameraElement);
    if (e < elements->size()) box = (*elements)[e]->GetPos(m_pMapViewer->rect());
  }
  // A window of another DVR, or one without a camera element or position, is hidden.
  if (box.isEmpty()) {
    wnd->hide();
    return;
  }
  wnd->setGeometry(box);
  wnd->lower();
  wnd->show();
}

// ---- windows coming back -------------------------------------------------------------

void QV_cFormView::OnReturnWindow(MessageWindow* returned) {
  const int index = IndexOf(returned);
  if (index < 0) return;
  QV_c264Wnd* wnd = m_arr264Wnd[std::size_t(index)].get();
  // This is cleared first so that Placeable lets later layouts move the window again.
  wnd->SetInGroup(0);
  if (MapShown()) {
    // LiveSlotOf gives -1 for any window that is not the map DVR's, and PlaceOnMap hides such a
    // window.
    PlaceOnMap(wnd, LiveSlotOf(m_pMapViewer->m_pUserInfo, wnd));
    return;
  }
  // Every window comes home, also one scrolled out of view meanwhile: the
  // group viewer must not keep it.
  Adopt(*wnd, this);
  const int first = m_nFirstRow * m_szGrid.width();
  const int visible = index - first;
  // The window is shown only when it falls on the current page and a cell size is known. In a 2x2
  // grid at row 1, first is 2: index 5 gives visible 3 and is shown, index 6 gives 4 and is
  // hidden.
  if (visible >= 0 && visible < m_szGrid.width() * m_szGrid.height() && !m_szCell.isEmpty())
    PlaceInCell(wnd, visible);
  else
    wnd->hide();
}

void QV_cFormView::OnShowDvrWindows(int id, int show) {
  for (auto& wnd : m_arr264Wnd) {
    // Each window with this id is shown or hidden wherever it lies: grid, map, group viewer or
    // pop-out.
    if (wnd->GetID() != id) continue;
    if (show)
      wnd->show();
    else
      wnd->hide();
  }
}

// ---- size and painting ----------------------------------------------------------------

void QV_cFormView::resizeEvent(QResizeEvent*) {
  m_szClient = size();
  PlacePageButtons();
  if (m_pMapViewer) {
    QSize client = size();
    // The map viewer gets the new client size before the windows are placed on its elements.
    SendTo(m_pMapViewer.data(), UM_VIEW_RESIZED, 0, AsLParam(&client));
    if (MapShown()) {
      PlaceOnMap();
      return;
    }
  }
  LayOut(0);
}

void QV_cFormView::PlacePageButtons() {
  // The top button sits 6 pixels down and the bottom one 28 pixels up, both 32 pixels from the
  // right edge.
  const QPoint at[2] = {{width() - 32, 6}, {width() - 32, height() - 28}};
  for (int i = 0; i < 2; ++i) {
    QV_cButton* button = m_pBtnPage[std::size_t(i)];
    if (!button) continue;
    button->setGeometry(QRect(at[i], kPageButtonSize));
    button->raise();
    button->show();
  }
}

void QV_cFormView::paintEvent(QPaintEvent*) {
  const grid_layout::Strip strip =
      grid_layout::StripGeometry(size(), m_nFirstRow, int(m_arr264Wnd.size()), m_szGrid);
  if (!strip.shown) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(255, 255, 128), 2));
  painter.setBrush(Qt::black);
  painter.drawRoundedRect(strip.track, 3, 3);
  if (!m_bmpBoard.isNull()) painter.drawImage(strip.thumb, m_bmpBoard);
  painter.setPen(Qt::white);
  const QFontMetrics metrics(font());
  // drawText takes a baseline, so the ascent turns each top-left point into one. The first number
  // is the first visible row counted from 1.
  painter.drawText(strip.firstText + QPoint(0, metrics.ascent()), QString::number(m_nFirstRow + 1));
  // %2d pads to two characters, so a hiddenRows of 3 is drawn as " 4".
  painter.drawText(strip.totalText + QPoint(0, metrics.ascent()), QString::asprintf("%2d", strip.hiddenRows + 1));
  painter.setPen(QPen(Qt::white, 2));
  painter.drawLine(strip.lineFrom, strip.lineTo);
}
