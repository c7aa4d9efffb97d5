/*
 * Draws and drives the Connect page's tree. Rows are never stored: every paint and click turns the
 * facade's group sizes into counts, and m_rows maps between row numbers and {group, n} items using
 * those counts and its open flags. Every change of selection goes through SelectItem, which
 * records the item and the DVR's key, brings the cursor row into view and broadcasts
 * UM_SELECT_DVR. The scroll state (top row, thumb drag) lives here and is bounded by
 * ComputeThumb's maxTop. OnMessage maps bus messages onto opening an item, following address-book
 * changes and repainting.
 */
#include "QV_cConnectView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "QV_cControlDlg.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "auto_reconnect.h"
#include "color_ref.h"
#include "keep_alive.h"
#include "operator_rights.h"
#include "panel_paint.h"
#include "panel_text.h"
#include "qv_messages.h"
#include "ui_thread.h"

namespace {

enum Icon { kFolderClose, kFolderOpen, kConnectNo, kConnectIng, kConnectYes };
// The order must match the Icon enum, which indexes m_pIcon.
const char* const kRowIconFiles[QV_cConnectView::kIconCount] = {"folder_close16.bmp", "folder_open16.bmp",
                                                             "connect_no.bmp", "connect_ing.bmp", "connect_yes.bmp"};
// Compared case-insensitively with group names in DrawRow; that group's row shows the translated
// "Location" label in place of its name.
const char* const kLocationGroup = "00-517-3920";  // the reserved name of the location group

constexpr int kRowHeight = TreeRows::kRowHeight;
constexpr int kIconSize = 16;

// Row icons are drawn 16 x 16 whatever their file's size: stretched once here.
QImage IconOfRowSize(const QImage& icon) {
  if (icon.isNull()) return icon;
  QImage scaled(kIconSize, kIconSize, QImage::Format_RGB32);
  QPainter painter(&scaled);
  // Drawing into the full 16 x 16 rectangle stretches or shrinks the source to fit.
  painter.drawImage(QRect(0, 0, kIconSize, kIconSize), icon);
  return scaled;
}

// An outline covering columns left..right-1 and rows top..bottom-1.
QRect OutlineRect(int left, int top, int right, int bottom) { return QRect(left, top, right - left - 1, bottom - top - 1); }

}  // namespace

// Runs OnInitDialog from the constructor, so the page is ready and its workers are running once it
// is built.
QV_cConnectView::QV_cConnectView(QV_cControlDlg* parent) : QWidget(parent), m_pControlDlg(parent) { OnInitDialog(); }

QV_cConnectView::~QV_cConnectView() {
  // The workers go before anything they use: the facade outlives this page.
  m_pReconnect.reset();
  m_pKeepAlive.reset();
}

void QV_cConnectView::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  InitObject();
  SetBkBrush(RGB(110, 128, 110));
  SetTextColor(RGB(0, 128, 0));
  SetSelPen(PS_SOLID, 1, RGB(226, 226, 112));
  m_brStrip = QBrush(ToQColor(RGB(170, 182, 170)));
  m_brThumb = QBrush(ToQColor(RGB(60, 70, 60)));
  // Icons are loaded once; a file that fails to load stays null, and DrawRow then skips that icon.
  for (int i = 0; i < kIconCount; ++i) m_pIcon[i] = IconOfRowSize(LoadIconFile(kRowIconFiles[i]));
  // A snapshot that FollowAddressBook later compares with the new group list.
  m_groupNames = GroupNames();
  // Without a facade, neither the keep-alive nor the reconnection is started.
  if (QV_cUpdateData* data = Data()) {
    m_pKeepAlive = std::make_unique<KeepAlive>(*data);
    m_pKeepAlive->Start();
    m_pReconnect = std::make_unique<AutoReconnect>(*data);
    m_pReconnect->Start();
  }
}

QV_cUpdateData* QV_cConnectView::Data() const { return m_pControlDlg ? m_pControlDlg->GetUpdateDataWnd() : nullptr; }

QString QV_cConnectView::GetKind(const QString& code) {
  static const char* const kModels[] = {"TR410", "TR520", "TR630", "TR9716"};
  for (int kind = 0; kind < 4; ++kind) {
    // The code must be the decimal text "0" to "3": "2" gives the third model name, and anything
    // else gives the failure text.
    if (code.compare(QString::number(kind), Qt::CaseInsensitive) == 0) return kModels[kind];
  }
  return "Failure [QV_cConnectView::GetKind]";
}

namespace {

// One size per group, in group order: the shape that m_rows maps rows with.
std::vector<int> CountsOf(const QV_cConnectView::SitesByGroup& byGroup) {
  std::vector<int> counts;
  for (const auto& group : byGroup) counts.push_back(int(group.size()));
  return counts;
}

}  // namespace

std::vector<int> QV_cConnectView::GroupCounts() const {
  QV_cUpdateData* data = Data();
  return data ? CountsOf(data->SitesByGroup()) : std::vector<int>();
}

// Recomputed from the facade on every call.
int QV_cConnectView::GetRowCount() const { return m_rows.RowCount(GroupCounts()); }

std::vector<QString> QV_cConnectView::GroupNames() const {
  std::vector<QString> names;
  QV_cUpdateData* data = Data();
  for (int g = 0; data && g < data->GetGroupCount(); ++g) names.push_back(data->GetGroupName(g));
  return names;
}

bool QV_cConnectView::RowToItem(int row, int* group, int* n) const {
  QV_sTreeItem item;
  if (!m_rows.RowToItem(GroupCounts(), row, &item)) return false;
  *group = item.group;
  *n = item.n;
  // Returns true only for group rows, which have n below 0.
  return item.n < 0;
}

// x is ignored. With top row 3, y 45 gives 3 + 45 / 20 = 5.
int QV_cConnectView::RowFromY(int, int y) const { return m_nTopRow + y / kRowHeight; }

// ---- painting ---------------------------------------------------------------------

void QV_cConnectView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int h = height();
  painter.fillRect(rect(), *GetBkBrush());
  // The strip takes kStripWidth pixels on the right; a page narrower than that is all strip.
  const int stripLeft = w > TreeRows::kStripWidth ? w - TreeRows::kStripWidth : 0;
  painter.fillRect(QRect(stripLeft, 0, w - stripLeft, h), m_brStrip);
  // One look at the address book for the whole paint.
  QV_cUpdateData* data = Data();
  // This copy holds its own references to the sites, so the counts and the sites drawn agree even
  // if the book changes while painting.
  const SitesByGroup byGroup = data ? data->SitesByGroup() : SitesByGroup();
  const std::vector<int> counts = CountsOf(byGroup);
  const int rows = m_rows.RowCount(counts);
  // DrawScrollThumb also clamps m_nTopRow, so it must run before the loop that starts from
  // m_nTopRow.
  DrawScrollThumb(painter, stripLeft, rows);

  painter.setBrush(*GetBkBrush());
  // Rows start at y 1, one row height apart, and stop after the last item or past the bottom edge.
  for (int row = m_nTopRow, y = 1; row < rows && y <= h; ++row, y += kRowHeight) {
    painter.setPen(row == m_nCurRow ? *GetSelPen() : *GetDefaultPen());
    const QRect outline = OutlineRect(2, y, stripLeft - 3, y + kRowHeight - 1);
    painter.drawRect(outline);
    // Clipping keeps long names inside the row's outline.
    painter.setClipRect(outline);
    DrawRow(painter, y, row, byGroup, counts);
    painter.setClipping(false);
  }
}

void QV_cConnectView::DrawRow(QPainter& painter, int top, int row, const SitesByGroup& byGroup,
                              const std::vector<int>& counts) {
  QV_sTreeItem item;
  QV_cUpdateData* data = Data();
  // A row past the last item draws nothing.
  if (!data || !m_rows.RowToItem(counts, row, &item)) return;
  const auto drawIcon = [&](int icon, int x) {
    if (!m_pIcon[icon].isNull()) painter.drawImage(x, top + 2, m_pIcon[icon]);
  };
  if (item.n < 0) {
    const QString name = data->GetGroupName(item.group);
    if (name.compare(kLocationGroup, Qt::CaseInsensitive) == 0) {
      painter.setPen(ToQColor(RGB(255, 128, 128)));
      DrawTextAt(painter, 40, top + 2, PanelText("Location"));
      // The location group gets its label only, with no folder icon.
      return;
    }
    painter.setPen(ToQColor(RGB(204, 204, 46)));
    DrawTextAt(painter, 30, top + 5, name);
    drawIcon(m_rows.IsOpen(item.group) ? kFolderOpen : kFolderClose, 5);
    return;
  }
  // item comes from counts built from this same byGroup, so both indexes fall within it.
  const QV_cUserInfo* site = byGroup[std::size_t(item.group)][std::size_t(item.n)].get();
  const int status = site->GetStatus();
  // Status -1 (host not resolved) is as unconnected as 0.
  const bool down = status <= 0;
  painter.setPen(ToQColor(down ? RGB(160, 0, 0) : RGB(0, 224, 0)));
  DrawTextAt(painter, 40, top + 5, GetKind(site->m_strKind) + " - " + site->m_strName);
  // Status 0 or below shows not connected, 1 connecting, and above 1 connected.
  drawIcon(down ? kConnectNo : status == 1 ? kConnectIng : kConnectYes, 15);
}

void QV_cConnectView::DrawScrollThumb(QPainter& painter, int stripLeft, int rows) {
  const int h = height();
  const QV_sScrollThumb thumb = ComputeThumb(rows, h, m_nTopRow);
  // Keeps ComputeThumb's maxTop and clamped top for later clicks and drags.
  m_nMaxTop = thumb.maxTop;
  m_nTopRow = thumb.top;
  if (!thumb.shown) return;
  int top = int(thumb.t);
  int bottom = int(thumb.t + thumb.l);
  // While dragging, the thumb follows the cursor's travel since the press, pushed back inside the
  // strip. A thumb at 40..100 in a strip of height 300, dragged 250 down, becomes 290..350 and
  // then 240..300.
  if (m_bThumbDrag) {
    const int dy = m_nDragNowY - m_nDragCursorY;
    top += dy;
    bottom += dy;
    if (top < 0) {
      bottom -= top;
      top = 0;
    }
    if (bottom > h) {
      top -= bottom - h;
      bottom = h;
    }
  }
  painter.fillRect(QRect(QPoint(stripLeft + 1, top + 1), QPoint(width() - 2, bottom - 2)), m_brThumb);
}

// ---- mouse --------------------------------------------------------------------------

int QV_cConnectView::HitRow(int y) const {
  const int rows = GetRowCount();
  // A y below the last row's bottom hits nothing.
  if (y < 0 || y >= rows * kRowHeight) return -1;
  const int row = RowFromY(0, y);
  return row < rows ? row : -1;
}

void QV_cConnectView::Select(int row) {
  QV_sTreeItem item;
  if (m_rows.RowToItem(GroupCounts(), row, &item)) SelectItem(item);
}

void QV_cConnectView::SelectItem(QV_sTreeItem item) {
  const std::vector<int> counts = GroupCounts();
  // A site is looked up only for DVR items; group items keep an empty key.
  QV_cUserInfo* site = item.n >= 0 && Data() ? Data()->GetInfo(item.group, item.n) : nullptr;
  m_nSelGroup = item.group;
  m_nSelDvr = item.n;
  // The key lets FollowAddressBook find this DVR again after the address book changes.
  m_strSelKey = site ? site->m_strNID : QString();
  const int row = m_rows.ItemToRow(counts, item);
  // A DVR in a closed group has no row, so the cursor falls to its group's row, and to row 0 if
  // that is missing too.
  m_nCurRow = std::max(0, row >= 0 ? row : m_rows.ItemToRow(counts, {item.group, -1}));  // a group that cannot open
  EnsureRowVisible();
  update();
  // wParam carries the group and lParam the DVR index, which is -1 for a group.
  QVMessage(UM_SELECT_DVR, WPARAM(m_nSelGroup), LPARAM(m_nSelDvr));
}

void QV_cConnectView::GiveMainWindowFocus() {
  if (QWidget* top = window(); top && top != this) top->setFocus(Qt::MouseFocusReason);
}

void QV_cConnectView::mousePressEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  const int y = event->position().toPoint().y();
  const int w = width();
  if (event->button() == Qt::LeftButton) {
    GiveMainWindowFocus();
    // The strip begins 16 pixels from the right and its clicks count past 14; the two columns
    // between do nothing.
    if (x < w - 16) {
      const int row = HitRow(y);
      // Clicking the current row again does nothing and sends no new broadcast.
      if (row < 0 || row == m_nCurRow) return;
      Select(row);
      update();
    } else if (x > w - 14) {
      // Both drag positions start at the press's global y; mouseMoveEvent then moves m_nDragNowY.
      m_nDragCursorY = m_nDragNowY = int(event->globalPosition().y());
      ScrollBarClick(height(), y, true);
    }
  } else if (event->button() == Qt::RightButton) {
    GiveMainWindowFocus();
    if (x >= w - 16) return;
    const int row = HitRow(y);
    QV_sTreeItem item;
    if (row < 0 || !m_rows.RowToItem(GroupCounts(), row, &item)) return;
    m_nMenuGroup = item.group;
    m_nMenuDvr = item.n;
    // Kept in a member so the address sent below still points at the pair after this method
    // returns.
    m_menuItem = QPoint(item.group, item.n);
    // The panel answers with the context menu for this row.
    SendTo(m_pControlDlg, UM_TREE_MENU, AsWParam(&m_menuItem), 0);
  }
}

void QV_cConnectView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int x = event->position().toPoint().x();
  const int y = event->position().toPoint().y();
  const int w = width();
  if (x < w - 16) {
    const int row = HitRow(y);
    if (row < 0) return;
    Select(row);
    if (m_nSelDvr >= 0) {
      QV_cUserInfo* site = Data() ? Data()->GetInfo(m_nSelGroup, m_nSelDvr) : nullptr;
      const int status = site ? site->GetStatus() : 0;
      // Connect(0) opens the report connection, or the live one once the report is up.
      if (site && status != 4 && status != 14 && RequireLogOn()) site->Connect(0);
    } else if (m_nSelGroup != 0) {
      m_rows.Toggle(m_nSelGroup);
    }
    update();
  } else if (x > w - 14) {
    ScrollBarClick(height(), y, false);
  }
}

void QV_cConnectView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bThumbDrag) return;
  m_nDragNowY = int(event->globalPosition().y());
  // Only the strip is repainted while the thumb moves.
  update(QRect(width() - TreeRows::kStripWidth, 0, TreeRows::kStripWidth, height()));
}

void QV_cConnectView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_bThumbDrag) return;
  m_bThumbDrag = false;
  const int y = event->position().toPoint().y();
  // A release below the page ends the drag without moving the top row.
  if (y < height()) {
    const int maxTop = ComputeThumb(GetRowCount(), height(), m_nTopRow).maxTop;
    // TopAfterDrag turns the distance from the press y to the release y into a top row no greater
    // than maxTop.
    m_nTopRow = TopAfterDrag(m_nTopRow, m_nDragStartY, y, maxTop);
  }
  update();
}

void QV_cConnectView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // Each wheel event scrolls exactly one row, whatever its size; a negative delta scrolls down.
  if (delta != 0) ScrollBy(delta < 0 ? 1 : -1);
  event->accept();
}

void QV_cConnectView::ScrollBarClick(int height, int y, bool press) {
  // ClassifyStripClick decides from the thumb's place whether the click scrolls a line or starts a
  // drag.
  switch (ClassifyStripClick(GetRowCount(), height, m_nTopRow, y, press)) {
    case QV_eStripClick::LineUp: ScrollBy(-1); break;
    case QV_eStripClick::LineDown: ScrollBy(1); break;
    case QV_eStripClick::StartDrag:
      m_bThumbDrag = true;
      m_nDragStartY = y;
      break;
    case QV_eStripClick::None: break;
  }
}

void QV_cConnectView::ScrollBy(int rows) {
  const int maxTop = ComputeThumb(GetRowCount(), height(), m_nTopRow).maxTop;
  // At top 0 a step of -1 clamps back to 0, and the method returns without repainting.
  const int top = std::clamp(m_nTopRow + rows, 0, maxTop);
  if (top == m_nTopRow) return;
  m_nTopRow = top;
  update();
}

// ---- selection from outside -----------------------------------------------------------------

void QV_cConnectView::OpenObject(int group, int n) {
  const std::vector<int> counts = GroupCounts();
  // A group index outside the current book is ignored.
  if (group < 0 || group >= int(counts.size())) return;
  // Opens the group so that its DVR has a row to select.
  m_rows.SetOpen(group, true);
  // A DVR the group no longer holds (a map element that outlived it) selects the group.
  SelectItem({group, n >= 0 && n < counts[std::size_t(group)] ? n : -1});
}

void QV_cConnectView::EnsureRowVisible() {
  const int h = height();
  // Scrolls when the cursor is below the last full row. For h 200, which holds 10 rows, with top 0
  // and cursor 12: 0 + 200 - 20 = 180 < 240, so the top becomes 12 - 10 + 1 = 3 and rows 3 to 12
  // show.
  if (m_nTopRow * kRowHeight + h - kRowHeight < m_nCurRow * kRowHeight) {
    m_nTopRow = std::max(0, m_nCurRow - h / kRowHeight + 1);
  } else if (m_nCurRow < m_nTopRow) {
    m_nTopRow = std::max(0, m_nCurRow);
  }
}

void QV_cConnectView::ToggleMenuGroup() {
  // Group 0, the top row, never toggles.
  if (m_nMenuGroup <= 0) return;
  m_rows.Toggle(m_nMenuGroup);
  SelectItem({m_nMenuGroup, -1});
}

void QV_cConnectView::FollowAddressBook() {
  QV_cUpdateData* data = Data();
  const std::vector<QString> groups = GroupNames();
  QV_sTreeItem item;  // the location row, when the selected item is gone
  if (m_nSelDvr >= 0) {
    QV_cUserInfo* site = data && !m_strSelKey.isEmpty() ? data->GetInfo(m_strSelKey) : nullptr;
    int g = 0, n = -1;
    // The DVR is found again by its key, at its new group and position.
    if (site && data->FindItem(site, &g, &n)) item = {g, n};
  } else if (m_nSelGroup < int(m_groupNames.size())) {
    // A selected group is found again by its old name in the new list.
    if (const int g = FindGroup(groups, m_groupNames[std::size_t(m_nSelGroup)]); g >= 0) item = {g, -1};
  }
  // Must run before m_groupNames is replaced, because the open flags are moved from the old names
  // to the new ones.
  m_rows.Regroup(m_groupNames, groups);
  m_groupNames = groups;
  // Always reselects and broadcasts, even when the item did not move.
  SelectItem(item);
}

void QV_cConnectView::SelectSite(const QV_cUserInfo* site) {
  int group = 0, n = -1;
  // A site the book no longer holds selects nothing.
  if (Data() && Data()->FindItem(site, &group, &n)) OpenObject(group, n);
}

LRESULT QV_cConnectView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  QV_cUpdateData* data = Data();
  switch (msg) {
    case UM_OPEN_OBJECT: OpenObject(int(wParam), int(lParam)); break;
    case UM_FOCUS_CHANNEL:
      // The window id is the DVR's id (+ 128 for a playback window).
      if (const QPoint* window = FromParam<const QPoint>(lParam); window && data) {
        // For example, window id 130 gives DVR id 2.
        const int id = window->x() >= QV_cUserInfo::kPlaybackSel ? window->x() - QV_cUserInfo::kPlaybackSel : window->x();
        SelectSite(data->GetInfo(id));
      }
      break;
    case UM_PTZ_TARGET:
      // With lParam set, wParam is the DVR's list position.
      if (lParam != 0 && data) {
        // The same playback offset is removed from the list position.
        const int at = int(wParam) >= QV_cUserInfo::kPlaybackSel ? int(wParam) - QV_cUserInfo::kPlaybackSel : int(wParam);
        SelectSite(data->GetInfo_s(at));
      }
      break;
    case UM_SITES_CHANGED: FollowAddressBook(); break;
    case UM_MOUSE_WHEEL:
      if (const QPoint* at = FromParam<const QPoint>(lParam); at && rect().contains(mapFromGlobal(*at)))
        ScrollBy(short(wParam) < 0 ? 1 : -1);
      break;
    case UM_DB_CHANGED:
      m_groupNames = GroupNames();  // a renamed group keeps its place
      update();
      break;
    case UM_DVR_STATUS:
    // A status change or the end of a busy spell only repaints.
    case UM_BUSY_END: update(); break;
    default: break;
  }
  return 0;
}
