#pragma once
// The side panel of the main window, hosted in the docking bar "Connect
// View": from top to bottom the selection header, the tab strip, one page
// area shared by the DVR tree, the live page and the search page, the map
// check box (Connect tab only), a splitter bar and the comment list of the
// DVRs' status texts. The panel owns these children, routes the commands of
// the tree's and the comment list's context menus, and offers the main
// program a few accessors.
//
// Children are created, and join the bus, in this order: panel, header, tab
// strip, tree, live page, search page.
#include <QPoint>
#include <QWidget>
#include <array>
#include <memory>

#include "QV_cLiveView.h"
#include "QV_cRegedit.h"
#include "QV_cSearchView.h"
#include "panel_layout.h"

class QCheckBox;
class QTableWidget;
class QV_cConnectView;
class QV_cMenuManager;
class QV_cSelected;
class QV_cSplitterControl;
class QV_cTabView;
class QV_cUpdateData;

class QV_cControlDlg : public QWidget, public QV_cRegedit {
 public:
  static constexpr int kMaxComments = 1000;  // oldest rows go beyond this

  explicit QV_cControlDlg(QWidget* parent = nullptr);
  ~QV_cControlDlg() override;

  // The data facade; set before Create (the pages are given it).
  void SetUpdateDataWnd(QV_cUpdateData* data) { m_pUpdateData = data; }
  QV_cUpdateData* GetUpdateDataWnd() const { return m_pUpdateData; }
  // Creates the children inside parent (the docking bar does it).
  bool Create(QWidget* parent);
  bool DestroyWindow();

  QV_cSearchView* GetSearchView() const { return m_pSearchView; }
  QV_cSelected* GetSelectedView() const { return m_pSelected; }
  // The header's selection {group, n} (n -1 for a group); the header also
  // tells the map about it. {-1, -1} before the header exists.
  QPoint GetCurrentUser();
  int GetGroupStatus(int group) const;
  void WheelEvent(UINT flags, short delta, QPoint pt);
  // A command of the tree's or the comment list's context menu.
  void OnCommand(int id);

  QV_cConnectView* GetConnectView() const { return m_pConnectView; }
  QV_cTabView* GetTabView() const { return m_pTabView; }
  QV_cLiveView* GetLiveView() const { return m_pLiveView; }
  QTableWidget* GetCommentList() const { return m_listComment; }
  QCheckBox* GetMapBox() const { return m_pMapBox; }
  QV_cSplitterControl* GetSplitter() const { return m_pSplitter; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void DoResize(int delta);
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void OnInitDialog();
  void SetUpCommentList();
  void OnSize(int w, int h);
  QWidget* CurrentPage() const;  // the current tab's page
  void ShowOnly(QWidget* page);   // that page visible, the others hidden; the map box with the tree
  void ShowSubView(const QRect& pages);  // lays the pages out for the current tab
  void ShowSubView();                    // the tab changed
  void ShowSubView(int delta);           // the splitter moved by delta
  void OnSelectTabView(int tab);
  void OnCallMenu(const QPoint* item);
  LRESULT OnRecallMenu(const QPoint* item, int query);
  void OnInsertComment(const QString& name, const QString& text);
  void OnCommentMenu();
  void OnMapBoxClicked(bool checked);
  void OnConfiguration();
  void BroadcastTreeCommand(int id, QPoint item);
  class QV_cUserInfo* MenuSite() const;
  std::array<QWidget*, 3> Pages() const;  // tree, live page, search page

  QTableWidget* m_listComment = nullptr;
  bool m_bInit = false;
  QV_cSplitterControl* m_pSplitter = nullptr;
  QV_cSelected* m_pSelected = nullptr;
  QV_cTabView* m_pTabView = nullptr;
  QV_cConnectView* m_pConnectView = nullptr;
  QV_cLiveView* m_pLiveView = nullptr;
  QV_cSearchView* m_pSearchView = nullptr;
  QCheckBox* m_pMapBox = nullptr;
  std::unique_ptr<QV_cMenuManager> m_pMenuManager;
  QV_cUpdateData* m_pUpdateData = nullptr;
  QPoint m_commandItem;  // the pair a tree command is broadcast with
  int m_nSplitShift = 0;  // how far the splitter was dragged since the last layout
};
