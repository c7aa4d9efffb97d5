/*
 * Draws and drives the channel grid behind the players. Its layout is m_Lattice combined with the
 * window's current size, and cell positions, scrolling bounds and tag places all follow from it.
 * The steered cell and the picked group live in QV_cUserDB, so clicks here, player messages and
 * the blink timer all read and change the same selection. Players report clicks with
 * UM_PLAYER_SELECTED and come back with UM_RETURN_WINDOW, while layout, wheel and resize changes
 * arrive as bus messages. Changes to the order table or to the visible rows are announced with
 * UM_GRID_CHANGED.
 */
#include "player/QV_cPlayerBG.h"

#include <algorithm>
#include <utility>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "QV_cUserDB.h"
#include "QV_cUtil.h"
#include "caption/QV_cGroupTag.h"
#include "color_ref.h"
#include "player/QV_cPlayer.h"
#include "player/player_menu.h"
#include "qv_messages.h"
#include "ui_thread.h"

namespace {

// OnKeyDown and OnKeyUp take this key number for Ctrl, and Qt's Control key is mapped to it.
constexpr int kCtrlKey = 17;
constexpr int kStripWidth = 17;  // the scroll strip right of the grid
// The grid sits 80 pixels below the top of the view and 17 pixels left of its right edge.
constexpr int kTopOffset = 80;   // the alarm strip above it

const QColor kCellFill = ToQColor(RGB(24, 0, 48));
const QColor kFrame = ToQColor(RGB(255, 255, 128));
const QColor kSteered = ToQColor(RGB(0, 255, 0));

// Two picked cells flash orange, four flash green, and one or three flash yellow.
QColor GroupColour(int picked) {
  if (picked == 2) return ToQColor(RGB(255, 128, 64));
  if (picked == 4) return ToQColor(RGB(0, 192, 64));
  return ToQColor(RGB(183, 183, 0));
}

// Scans the site database's selection list in a line.
bool InGroup(int cell) {
  for (int k = 0; k < QV_cUserDB::GetArrCount(); ++k)
    if (QV_cUserDB::GetArrValue(k) == cell) return true;
  return false;
}

// A cell whose screen position has a negative coordinate is treated here as not shown.
bool OffScreen(const QPoint& at) { return at.x() < 0 || at.y() < 0; }

}  // namespace

QV_cPlayerBG::QV_cPlayerBG(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // A missing file leaves the image null, and cells are then drawn without it.
  m_pNoSignal = QImage(QV_cUtil::GetCurrPath(1) + "Icon/NoSignal.BMP");
  for (int i = 0; i < kTags; ++i) {
    m_pTag[i] = new QV_cGroupTag(this);
    m_pTag[i]->SetNumber(i + 1);
  }
  m_BlinkTimer.setInterval(kBlinkMs);
  QObject::connect(&m_BlinkTimer, &QTimer::timeout, this, [this] {
    // There is no blinking while no group is picked, so the frame phase holds.
    if (QV_cUserDB::GetArrCount() == 0) return;
    m_bBlink = !m_bBlink;
    update();
  });
  m_BlinkTimer.start();
  OnInitDialog();
}

QV_cPlayerBG::~QV_cPlayerBG() { DeleteWnd(); }

QV_sLattice QV_cPlayerBG::Lattice() const {
  QV_sLattice lattice = m_Lattice;
  // Every geometry uses the window's current size rather than a stored one.
  lattice.client = size();
  return lattice;
}

QV_cPlayer* QV_cPlayerBG::PlayerOf(int cell) const {
  // Returns null for a cell out of range, a missing table, or an empty cell marked -1.
  if (!m_ppPlayer || !m_pOrder || cell < 0 || cell >= QV_sLattice::kCells || m_pOrder[cell] < 0) return nullptr;
  return m_ppPlayer[m_pOrder[cell]];
}

void QV_cPlayerBG::SetPlayList(QV_cPlayer** players, int* order) {
  m_ppPlayer = players;
  m_pOrder = order;
  SetMaxTop();
  update();
}

void QV_cPlayerBG::SetPlayerColRows(int cols, int rows) {
  // Non-positive counts leave the layout as it was.
  if (cols <= 0 || rows <= 0) return;
  m_Lattice.cols = cols;
  m_Lattice.rows = rows;
  SetMaxTop();
  PlaceTags();
  update();
}

int QV_cPlayerBG::GetCurSel() const { return QV_cUserDB::GetChoiceSel(); }

void QV_cPlayerBG::SetTop(int top) {
  // The value is clamped below at 0 only; callers keep it within m_nMaxTop.
  m_Lattice.top = std::max(top, 0);
  PlaceTags();
  update();
}

int QV_cPlayerBG::GetSlEnd() {
  const QV_sLattice lattice = Lattice();
  // As a side effect, the scroll limit drops to 0 when all players fit on one page.
  if (lattice.FitsOnePage(GetPlayerMaxArea())) m_nMaxTop = 0;
  return lattice.SlEnd(GetPlayerMaxArea());
}

// ---- steering and the picked group ------------------------------------------------------

void QV_cPlayerBG::DropChoice() {
  // Repaints only if a cell was steered, but the PTZ pad is told to release every time.
  if (QV_cUserDB::GetChoiceSel() != -1) {
    QV_cUserDB::SetChoiceSel(-1);
    update();
  }
  QVMessage(UM_PTZ_TARGET, 0, 0);
}

void QV_cPlayerBG::PickCell(int cell, const QPoint* player) {
  // Picks are ignored while the grid is hidden.
  if (!isVisible()) return;
  if (!m_bCtrl) {
    // Without Ctrl, only a click from a player steers: the main window maps the player's id to the
    // real DVR, and the PTZ pad gets it with the 1-based channel. Clicks on the bare background
    // pass null and do nothing.
    if (!player) return;
    QV_cUserDB::SetChoiceSel(cell);
    const LRESULT dvr = QV_cUserDB::SendToMainWnd(UM_GET_REAL_DVR, WPARAM(player->x()), 0);
    QVMessage(UM_PTZ_TARGET, WPARAM(dvr), LPARAM(player->y()));
    update();
    return;
  }
  // With Ctrl, a cell already in the group is ignored, so the list never holds duplicates.
  if (InGroup(cell)) return;
  QV_cUserDB::SetArrAdd(cell);
  // A fifth pick drops the oldest. Group 3, 7, 9, 12 plus 20 becomes 7, 9, 12, 20: tags 1 to 3
  // take 7, 9 and 12 here, and tag 4 takes 20 below.
  if (QV_cUserDB::GetArrCount() > kTags) {
    QV_cUserDB::SetArrRemoveAt(0);  // the oldest goes; the tags move up
    for (int i = 0; i + 1 < kTags; ++i) m_pTag[i]->SetCell(m_pTag[i + 1]->GetCell());
  }
  m_pTag[QV_cUserDB::GetArrCount() - 1]->SetCell(cell);
  PlaceTags();
  update();
}

void QV_cPlayerBG::PlaceTags() {
  const QV_sLattice lattice = Lattice();
  const QSize cell = lattice.ScreenSize();
  for (QV_cGroupTag* tag : m_pTag) {
    // A tag without a cell is hidden.
    if (tag->GetCell() < 0) {
      tag->hide();
      continue;
    }
    const QPoint at = lattice.ScreenPos(tag->GetCell());
    tag->Place(at.x(), at.y(), cell.width() + 3 - 25, 5);  // near the cell's top right corner
  }
}

void QV_cPlayerBG::ClearGroup() {
  QV_cUserDB::SetArrRemoveAll();
  for (QV_cGroupTag* tag : m_pTag) {
    tag->SetCell(-1);
    tag->hide();
  }
  // Clearing also ends Ctrl picking and restores the cursor, even if Ctrl is still held down.
  m_bCtrl = 0;
  unsetCursor();
  update();
}

void QV_cPlayerBG::SwapPlayer() {
  // A swap happens only with exactly two picked cells: their players take each other's order, and
  // their order table entries trade places. In every case the group and the steered cell are
  // dropped afterwards.
  if (QV_cUserDB::GetArrCount() == 2 && m_pOrder) {
    const int a = QV_cUserDB::GetArrValue(0);
    const int b = QV_cUserDB::GetArrValue(1);
    if (QV_cPlayer* player = PlayerOf(a)) player->SetOrder(b);
    if (QV_cPlayer* player = PlayerOf(b)) player->SetOrder(a);
    std::swap(m_pOrder[a], m_pOrder[b]);
    QVMessage(UM_GRID_CHANGED, 0, 0);
  }
  ClearGroup();
  DropChoice();
}

void QV_cPlayerBG::ShowMaxied() {
  // The group of four is shown by the group viewer of the grid view; this
  // window only lets the group go.
  ClearGroup();
  DropChoice();
}

void QV_cPlayerBG::OnKeyDown(int key) {
  if (key != kCtrlKey) return;
  m_bCtrl = 1;
  setCursor(Qt::CrossCursor);
}

void QV_cPlayerBG::OnKeyUp(int key) {
  if (key != kCtrlKey) return;
  m_bCtrl = 0;
  unsetCursor();
}

void QV_cPlayerBG::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Control) OnKeyDown(kCtrlKey);
}

void QV_cPlayerBG::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Control) OnKeyUp(kCtrlKey);
}

void QV_cPlayerBG::resizeEvent(QResizeEvent*) {
  SetMaxTop();
  PlaceTags();
}

// ---- messages and commands ------------------------------------------------------------------

void QV_cPlayerBG::OnReturnWindow(QV_cPlayer* player) {
  if (player) {
    const QV_sLattice lattice = Lattice();
    // The returning player covers the cell of its order, under its siblings, and stays hidden if
    // that cell is scrolled off.
    const QPoint at = lattice.ScreenPos(player->GetOrder());
    player->setGeometry(QRect(at, lattice.ScreenSize()));
    player->lower();
    player->setVisible(!OffScreen(at));
  }
  DropChoice();
}

void QV_cPlayerBG::OnCommand(int command) {
  switch (command) {
    case player_menu::kCmdClearGroup:
      ClearGroup();
      DropChoice();
      break;
    case player_menu::kCmdSwapWindows: SwapPlayer(); break;
    case player_menu::kCmdShowMaximized: ShowMaxied(); break;
    default: break;
  }
}

LRESULT QV_cPlayerBG::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_VIEW_RESIZED:
      if (const auto* size = FromParam<const QSize>(lParam)) {
        // The window fits below the alarm strip and left of the scroll strip, clamped at 0; a 1024
        // x 768 view gives (0, 80, 1007, 688).
        setGeometry(0, kTopOffset, std::max(size->width() - kStripWidth, 0), std::max(size->height() - kTopOffset, 0));
        lower();
        hide();
      }
      break;
    case UM_SET_LAYOUT:
      if (const auto* layout = FromParam<const QPoint>(lParam); layout && layout->x() > 0 && layout->y() > 0) {
        // Any wParam other than the scrolling type means paged. The view goes back to the first
        // row with the scroll limit at 0.
        m_Lattice.type = int(wParam) == QV_sLattice::kScrolling ? QV_sLattice::kScrolling : QV_sLattice::kPage;
        m_Lattice.cols = layout->x();
        m_Lattice.rows = layout->y();
        m_Lattice.top = 0;
        m_nMaxTop = 0;
        DropChoice();
        QVMessage(UM_GRID_CHANGED, 0, 0);
        PlaceTags();
        update();
      }
      break;
    case UM_MOUSE_WHEEL:
      // Only wheel turns over the grid scroll it, one row per message: down moves forward and up
      // moves back, clamped to 0 through m_nMaxTop. At top 2 with a limit of 2, a turn down stays
      // at 2 and nothing is announced.
      if (const auto* at = FromParam<const QPoint>(lParam); at && rect().contains(mapFromGlobal(*at))) {
        DropChoice();
        const int top = std::clamp(m_Lattice.top + (short(wParam) < 0 ? 1 : -1), 0, std::max(m_nMaxTop, 0));
        if (top != m_Lattice.top) {
          SetTop(top);
          QVMessage(UM_GRID_CHANGED, 0, 0);
        }
      }
      break;
    case UM_PLAYER_SELECTED: PickCell(int(wParam), FromParam<const QPoint>(lParam)); break;
    case UM_GRID_REPAINT:
      if (isVisible()) {
        DropChoice();
        update();
      }
      break;
    case UM_CLEAR_GROUP: OnCommand(player_menu::kCmdClearGroup); break;
    case UM_SWAP_PLAYERS: SwapPlayer(); break;
    case UM_SHOW_GROUP: ShowMaxied(); break;
    case UM_RETURN_WINDOW:
      // wParam carries the player as a message window. Anything else casts to null, and then only
      // the steered cell is dropped.
      OnReturnWindow(dynamic_cast<QV_cPlayer*>(FromParam<MessageWindow>(wParam)));
      break;
    default: break;
  }
  return 0;
}

// ---- mouse ---------------------------------------------------------------------------------

void QV_cPlayerBG::mousePressEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  const int cell = Lattice().CellAt(pt);
  if (event->button() == Qt::LeftButton) {
    // No player is passed, so without Ctrl this does nothing, and with Ctrl it adds the cell to
    // the group. A click outside every cell clears the group.
    if (cell >= 0) {
      PickCell(cell, nullptr);
    } else {
      ClearGroup();
    }
  } else if (event->button() == Qt::RightButton && cell >= 0 && InGroup(cell)) {
    // The grid menu opens only on a cell of the picked group.
    OnCommand(site_menu::TrackMenu(player_menu::GridMenu(QV_cUserDB::GetArrCount()),
                                   event->globalPosition().toPoint(), this));
  }
}

void QV_cPlayerBG::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int cell = Lattice().CellAt(event->position().toPoint());
  // The player of that order returns to its cell if it is floating or maximised.
  if (cell >= 0) QVMessage(UM_OPEN_CELL, WPARAM(cell), 0);
}

// ---- painting ------------------------------------------------------------------------------

void QV_cPlayerBG::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QV_sLattice lattice = Lattice();
  const QSize size = lattice.ScreenSize();
  const int picked = QV_cUserDB::GetArrCount();
  // Drawing starts at the first cell of the top row and stops at the first cell that is off
  // screen.
  const int first = lattice.top * lattice.cols;
  for (int n = first; n < QV_sLattice::kCells; ++n) {
    const QPoint at = lattice.ScreenPos(n);
    if (OffScreen(at)) break;
    const QRect cell(at, size);
    QColor frame = kFrame;
    // In the blink-on phase, group cells take the group colour even over the steered green. In the
    // off phase they show the plain or steered frame, so they flash.
    if (m_bBlink && InGroup(n)) {
      frame = GroupColour(picked);
    } else if (n == QV_cUserDB::GetChoiceSel()) {
      frame = kSteered;
    }
    painter.setPen(QPen(frame, 2));
    painter.setBrush(kCellFill);
    // The frame is drawn 2 pixels outside the cell.
    painter.drawRect(cell.adjusted(-2, -2, 2, 2));
    // Cells without a player show the no-signal picture, and so does every cell when there is no
    // order table.
    if ((!m_pOrder || m_pOrder[n] < 0) && !m_pNoSignal.isNull()) painter.drawImage(cell, m_pNoSignal);
  }
}
