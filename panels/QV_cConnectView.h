#pragma once
// The "Connect" page of the side panel: the address book as an owner-drawn
// tree of groups and DVRs in 20-pixel rows with its own scroll strip. A
// click selects (broadcast to the header, the map and the main program), a
// double click connects a DVR or opens a group, a right click asks the panel
// for the row's context menu. The page also keeps the connected DVRs alive
// and reconnects dropped ones (KeepAlive, AutoReconnect) from its creation
// to its end.
//
// The tree holds no site between messages: every paint and click looks the
// DVRs up again through the data facade. A DVR named by its id or its list
// position is found by identity, never by reading the number as a row. The
// selection is kept by identity too (a DVR by its key, a group by its name):
// after the address book changed it is the same item at its new row, or the
// location row when the item was deleted, and every page is told.
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <vector>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"
#include "tree_rows.h"

class AutoReconnect;
class KeepAlive;
class QV_cUserInfo;
class QV_cControlDlg;
class QV_cUpdateData;

class QV_cConnectView : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  static constexpr int kIconCount = 5;
  using SitesByGroup = std::vector<std::vector<std::shared_ptr<QV_cUserInfo>>>;

  explicit QV_cConnectView(QV_cControlDlg* parent);
  ~QV_cConnectView() override;  // stops the keep-alive and the reconnection first

  static QString GetKind(const QString& code);
  int GetRowCount() const;
  // true and {group, -1} for a group row; false and {group, n} for a DVR
  // row; false with item untouched past the last row.
  bool RowToItem(int row, int* group, int* n) const;
  int RowFromY(int x, int y) const;
  void OpenObject(int group, int n);
  void ToggleMenuGroup();
  void EnsureRowVisible();
  int GetGroupStatus(int group) const { return m_rows.IsOpen(group) ? 1 : 0; }
  // The row last right-clicked; the panel's menu commands act on it.
  QV_sTreeItem GetMenuItem() const { return {m_nMenuGroup, m_nMenuDvr}; }
  QV_sTreeItem GetSelection() const { return {m_nSelGroup, m_nSelDvr}; }
  int GetTopRow() const { return m_nTopRow; }
  int GetCurRow() const { return m_nCurRow; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void OnInitDialog();
  QV_cUpdateData* Data() const;
  std::vector<int> GroupCounts() const;
  void DrawRow(QPainter& painter, int top, int row, const SitesByGroup& byGroup, const std::vector<int>& counts);
  void DrawScrollThumb(QPainter& painter, int stripLeft, int rows);
  void ScrollBarClick(int height, int y, bool press);
  // The row under y when it holds an item (rows area only); -1 otherwise.
  int HitRow(int y) const;
  void Select(int row);
  // Makes item the selection and the cursor row, and tells every page.
  void SelectItem(QV_sTreeItem item);
  // UM_SITES_CHANGED: the open flags and the selection follow their groups and DVR.
  void FollowAddressBook();
  std::vector<QString> GroupNames() const;
  void SelectSite(const QV_cUserInfo* site);
  void ScrollBy(int rows);
  void GiveMainWindowFocus();

  QBrush m_brStrip;
  QBrush m_brThumb;
  TreeRows m_rows;  // the open flags
  QV_cControlDlg* m_pControlDlg;
  int m_nTopRow = 0;
  int m_nCurRow = 0;
  mutable int m_nMaxTop = 0;
  int m_nMenuGroup = 0, m_nMenuDvr = -1;
  int m_nSelGroup = 0, m_nSelDvr = -1;
  QString m_strSelKey;  // the selected DVR's key; empty for a group
  std::vector<QString> m_groupNames;  // the groups as the tree last saw them
  QPoint m_menuItem;  // the pair sent with UM_TREE_MENU
  bool m_bThumbDrag = false;
  int m_nDragStartY = 0;
  int m_nDragCursorY = 0;
  int m_nDragNowY = 0;
  QImage m_pIcon[kIconCount];  // stretched to the rows' 16 x 16
  std::unique_ptr<KeepAlive> m_pKeepAlive;
  std::unique_ptr<AutoReconnect> m_pReconnect;
};
