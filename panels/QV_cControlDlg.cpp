/*
 * Runs the side panel, which owns the header, the tab strip, three pages, the map check box, the
 * comment list and the splitter, and lays them out from LayoutPanel. Create builds everything once
 * through OnInitDialog, and m_pSelected doubles as the built flag that DestroyWindow clears. A tab
 * change shows one page. A splitter drag reshapes the tree, the pages and the comment list from
 * the last full layout plus the shift accumulated since. Right clicks on the tree return here as
 * UM_TREE_MENU, and the chosen command is run by OnCommand against the row last right-clicked.
 */
#include "QV_cControlDlg.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QTableWidget>

#include "QV_cConnectView.h"
#include "menu/QV_cMenuManager.h"
#include "QV_cSelected.h"
#include "QV_cSplitterControl.h"
#include "QV_cTabView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "color_ref.h"
#include "operator_rights.h"
#include "panel_paint.h"
#include "panel_text.h"
#include "qv_messages.h"

namespace {

constexpr int kSplitterId = 1002;
constexpr QSize kTemplateSize{241, 427};  // the panel's first size, before its bar lays it out

// UM_SHOW_POPUP kinds and parameters of the Configuration command.
constexpr WPARAM kPopupUser = 1, kPopupGroup = 2, kPopupDvr = 3, kPopupGroupByKey = 4, kPopupDvrByKey = 5,
                 kPopupUserOther = 6;
constexpr LPARAM kShowPlacement = 64;

}  // namespace

// Only sizes the panel; nothing is built until Create.
QV_cControlDlg::QV_cControlDlg(QWidget* parent) : QWidget(parent) { resize(kTemplateSize); }

// Returns at once when the panel was never built or has already been torn down.
QV_cControlDlg::~QV_cControlDlg() { DestroyWindow(); }

bool QV_cControlDlg::Create(QWidget* parent) {
  // A second Create does nothing while the panel is built.
  if (m_pSelected) return true;
  if (parent) setParent(parent);
  OnInitDialog();
  return true;
}

void QV_cControlDlg::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  m_pSplitter = new QV_cSplitterControl(this, kSplitterId);
  m_pSplitter->CreateOver(QRect(9, 12, 64, 3));
  // m_bInit lets OnSize place the splitter; OnSize touches the other children only once
  // m_pSelected exists.
  m_bInit = true;
  m_pSelected = new QV_cSelected(this);
  m_pTabView = new QV_cTabView(this);
  // The tab order must match CurrentPage's switch: 0 Connect, 1 Live, 2 Search.
  for (const char* label : {"Connect", "Live", "Search"}) m_pTabView->AddTab(label);
  m_pTabView->SetFontSource(m_pSelected);
  m_pConnectView = new QV_cConnectView(this);
  m_pLiveView = new QV_cLiveView(m_pUpdateData, this);
  m_pLiveView->hide();
  m_pSearchView = new QV_cSearchView(m_pUpdateData, this);
  m_pSearchView->hide();
  m_pMapBox = new QCheckBox(this);
  m_pMapBox->setGeometry(10, 108, 15, 15);
  m_pMapBox->raise();
  m_pMapBox->show();
  QObject::connect(m_pMapBox, &QCheckBox::clicked, this, [this](bool checked) { OnMapBoxClicked(checked); });
  m_pMenuManager = std::make_unique<QV_cMenuManager>();
  SetUpCommentList();
  // First full layout at the size the panel has now.
  OnSize(width(), height());
}

void QV_cControlDlg::SetUpCommentList() {
  m_listComment = new QTableWidget(0, 2, this);
  m_listComment->setHorizontalHeaderLabels({PanelText("DVR_"), PanelText("Comment")});
  m_listComment->setColumnWidth(0, 60);
  m_listComment->setColumnWidth(1, 150);
  m_listComment->verticalHeader()->hide();
  m_listComment->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_listComment->horizontalHeader()->setStretchLastSection(true);
  m_listComment->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_listComment->setSelectionMode(QAbstractItemView::SingleSelection);
  m_listComment->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_listComment->setShowGrid(true);
  m_listComment->setWordWrap(false);
  // Row height is the font height plus 4 pixels.
  m_listComment->verticalHeader()->setDefaultSectionSize(m_listComment->fontMetrics().height() + 4);
  QPalette colours = m_listComment->palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Window, Qt::black);
  colours.setColor(QPalette::Text, ToQColor(RGB(0, 255, 0)));
  m_listComment->setPalette(colours);
  m_listComment->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(m_listComment, &QWidget::customContextMenuRequested, this, [this] { OnCommentMenu(); });
  m_listComment->show();
}

bool QV_cControlDlg::DestroyWindow() {
  if (!m_pSelected) return true;
  DeleteWnd();
  delete m_pSelected;
  delete m_pTabView;
  delete m_pConnectView;  // stops the keep-alive and the reconnection
  delete m_pLiveView;
  delete m_pSearchView;
  m_pMenuManager.reset();
  // Nulling the pointers makes a later DestroyWindow return early and lets Create build again.
  m_pSelected = nullptr;
  m_pTabView = nullptr;
  m_pConnectView = nullptr;
  m_pLiveView = nullptr;
  m_pSearchView = nullptr;
  return true;
}

// ---- accessors -------------------------------------------------------------------

QPoint QV_cControlDlg::GetCurrentUser() { return m_pSelected ? m_pSelected->GetSelection() : QPoint(-1, -1); }

int QV_cControlDlg::GetGroupStatus(int group) const {
  return m_pConnectView ? m_pConnectView->GetGroupStatus(group) : 0;
}

void QV_cControlDlg::WheelEvent(UINT, short delta, QPoint pt) {
  // The delta goes into the low 16 bits, and ConnectView's short cast restores its sign: -120
  // travels as 0xFF88 and reads back as -120. The point is passed by the address of a parameter.
  QVMessage(UM_MOUSE_WHEEL, WPARAM(std::uint16_t(delta)), AsLParam(&pt));
}

// ---- layout ------------------------------------------------------------------------

void QV_cControlDlg::resizeEvent(QResizeEvent* event) { OnSize(event->size().width(), event->size().height()); }

void QV_cControlDlg::OnSize(int w, int h) {
  if (!m_bInit) return;
  // A full layout drops any splitter shift accumulated since the last one.
  m_nSplitShift = 0;
  const QV_sPanelLayout layout = LayoutPanel(w, h);
  m_pSplitter->setGeometry(layout.splitter);
  m_pSplitter->show();
  m_pSplitter->SetDragRange(layout.splitY - 2, h - layout.splitY - 5, layout.splitY);
  // Before the build is complete, only the splitter is placed.
  if (!m_pSelected) return;
  m_pSelected->setGeometry(layout.header);
  m_pTabView->setGeometry(layout.tabs);
  ShowSubView(layout.pages);
}

QWidget* QV_cControlDlg::CurrentPage() const {
  switch (m_pTabView->GetCurTab()) {
    case 0: return m_pConnectView;
    case 1: return m_pLiveView;
    case 2: return m_pSearchView;
    default: return nullptr;
  }
}

void QV_cControlDlg::ShowOnly(QWidget* shown) {
  for (QWidget* page : Pages()) page->setVisible(page == shown);
  // The map box shows only with the Connect page.
  m_pMapBox->setVisible(shown == m_pConnectView);
}

void QV_cControlDlg::ShowSubView(const QRect& pages) {
  // The tree gets TreeRectIn(pages), while the other two pages fill the whole page area.
  m_pConnectView->setGeometry(TreeRectIn(pages));
  m_pLiveView->setGeometry(pages);
  m_pSearchView->setGeometry(pages);
  if (QWidget* shown = CurrentPage()) {
    ShowOnly(shown);
    shown->update();
  }
  m_listComment->setGeometry(CommentRectBelow(pages, height()));
}

void QV_cControlDlg::ShowSubView() {
  QWidget* shown = CurrentPage();
  if (!shown) return;
  // A visible Connect page is only repainted; any other page also goes through ShowOnly, which
  // hides the rest and the map box.
  if (shown->isVisible()) {
    shown->update();
    if (shown == m_pConnectView) return;
  }
  ShowOnly(shown);
}

void QV_cControlDlg::ShowSubView(int delta) {
  // Laid out from the last full layout and the whole drag since, so a page
  // squeezed to nothing at one end of the range comes back whole.
  m_nSplitShift += delta;
  const QV_sPanelLayout layout = LayoutPanel(width(), height());
  QRect tree = layout.tree;
  // The bottom never rises above top - 1, so the height never goes below zero. Tree 100..300 with
  // a shift of -250 gives bottom max(99, 50) = 99, an empty tree; a later +250 brings the total
  // back to 0 and the tree back whole.
  tree.setBottom(std::max(tree.top() - 1, tree.bottom() + m_nSplitShift));
  m_pConnectView->setGeometry(tree);
  QRect page = layout.pages;
  page.setBottom(std::max(page.top() - 1, tree.bottom()));
  m_pLiveView->setGeometry(page);
  m_pSearchView->setGeometry(page);
  if (QWidget* shown = CurrentPage()) shown->update();
  QRect list = layout.comments;
  // The list's top moves by the same shift and never passes its bottom + 1.
  list.setTop(std::min(list.bottom() + 1, list.top() + m_nSplitShift));
  m_listComment->setGeometry(list);
}

std::array<QWidget*, 3> QV_cControlDlg::Pages() const { return {m_pConnectView, m_pLiveView, m_pSearchView}; }

void QV_cControlDlg::DoResize(int delta) {
  // Splitter moves that arrive before the build are ignored.
  if (m_pSelected) ShowSubView(delta);
}

void QV_cControlDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.setPen(ToQColor(RGB(0, 255, 0)));
  // The label sits beside the map check box placed at (10, 108).
  DrawTextAt(painter, 34, 110, PanelText("Map Viewer  ( Only Live )"));
}

// ---- messages ------------------------------------------------------------------------

LRESULT QV_cControlDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_TAB_CHANGED: OnSelectTabView(int(wParam)); break;
    // wParam points at the {group, n} pair that the Connect page keeps in m_menuItem.
    case UM_TREE_MENU: OnCallMenu(FromParam<const QPoint>(wParam)); break;
    case UM_MENU_QUERY: return OnRecallMenu(FromParam<const QPoint>(wParam), int(lParam));
    case UM_STATUS_TEXT: {
      const QString* name = FromParam<const QString>(wParam);
      const QString* text = FromParam<const QString>(lParam);
      if (name && text) OnInsertComment(*name, *text);
      break;
    }
    case UM_SPLITTER_MOVED:
      // Only this panel's own splitter resizes the pages.
      if (wParam == kSplitterId) {
        if (const auto* notify = FromParam<const QV_sSplitterNotify>(lParam)) DoResize(notify->distance);
      }
      break;
    default: break;
  }
  return 0;
}

void QV_cControlDlg::OnSelectTabView(int tab) {
  // An out-of-range tab is ignored; the Search tab also sends its query once it is shown.
  if (tab < 0 || tab >= 3 || !m_pTabView) return;
  ShowSubView();
  if (tab == 2) m_pSearchView->SendSearchQuery();
}

LRESULT QV_cControlDlg::OnRecallMenu(const QPoint* item, int query) {
  if (!item) return 0;
  switch (query) {
    // Query 2 returns the row's site pointer as the result, query 5 the group's open flag, and any
    // other query 0.
    case 2: return m_pUpdateData ? reinterpret_cast<LRESULT>(m_pUpdateData->GetInfo(item->x(), item->y())) : 0;
    case 5: return GetGroupStatus(item->x());
    default: return 0;
  }
}

void QV_cControlDlg::OnInsertComment(const QString& name, const QString& text) {
  if (!m_listComment) return;
  // The newest comment goes on top; past kMaxComments the bottom row, the oldest, is dropped.
  m_listComment->insertRow(0);
  m_listComment->setItem(0, 0, new QTableWidgetItem(name));
  m_listComment->setItem(0, 1, new QTableWidgetItem(text));
  if (m_listComment->rowCount() > kMaxComments) m_listComment->removeRow(m_listComment->rowCount() - 1);
}

void QV_cControlDlg::OnMapBoxClicked(bool checked) {
  QV_cUserDB::SendToMainWnd(UM_MAP_MODE, checked ? 1 : 0, 0);
  // Hands focus back to the top window after the click.
  if (QWidget* top = window(); top && top != this) top->setFocus(Qt::OtherFocusReason);
}

// ---- menu commands ---------------------------------------------------------------------

QV_cUserInfo* QV_cControlDlg::MenuSite() const {
  if (!m_pConnectView || !m_pUpdateData) return nullptr;
  const QV_sTreeItem item = m_pConnectView->GetMenuItem();
  // A group row has no site.
  return item.n >= 0 ? m_pUpdateData->GetInfo(item.group, item.n) : nullptr;
}

void QV_cControlDlg::BroadcastTreeCommand(int id, QPoint item) {
  // Copied to a member so the address sent stays valid after this method returns.
  m_commandItem = item;
  QVMessage(UM_TREE_COMMAND, WPARAM(id), AsLParam(&m_commandItem));
}

void QV_cControlDlg::OnCommand(int id) {
  if (!m_pConnectView) return;
  const QV_sTreeItem item = m_pConnectView->GetMenuItem();
  switch (id) {
    case site_menu::kCmdConfigTop:
    case site_menu::kCmdConfigDvr:
    case site_menu::kCmdConfigGroup: OnConfiguration(); break;
    case site_menu::kCmdNewGroup: BroadcastTreeCommand(id, {item.group, item.n}); break;
    // The site database counts groups after the location group.
    case site_menu::kCmdDeleteGroup: BroadcastTreeCommand(id, {item.group - 1, item.n}); break;
    case site_menu::kCmdNewDvr:
    case site_menu::kCmdDeleteDvr: BroadcastTreeCommand(id, {item.group, item.n}); break;
    case site_menu::kCmdConnect:
    case site_menu::kCmdLivePlay:
      // Connect(0) opens the live connection once the report connection is up.
      if (QV_cUserInfo* site = MenuSite(); site && RequireLogOn()) site->Connect(0);
      break;
    case site_menu::kCmdDisconnect:
      if (QV_cUserInfo* site = MenuSite()) {
        site->DisConnect(0);
        // Disconnect and live stop differ only in DisConnect's argument; both mark m_bLiveClosed.
        site->m_bLiveClosed = 1;
      }
      break;
    case site_menu::kCmdLiveStop:
      if (QV_cUserInfo* site = MenuSite()) {
        site->DisConnect(1);
        site->m_bLiveClosed = 1;
      }
      break;
    case site_menu::kCmdOpenRow:
    // Open and close both toggle, so each acts on the group's flag as it stands.
    case site_menu::kCmdCloseRow: m_pConnectView->ToggleMenuGroup(); break;
    case site_menu::kCmdDetail: QV_cUserDB::SendToMainWnd(UM_OPEN_EVENT_MANAGER, 0, 0); break;
    case site_menu::kCmdRemoveAll:
      // Removes every comment row.
      if (m_listComment) m_listComment->setRowCount(0);
      break;
    case site_menu::kCmdSettingDvr:
      // DVR settings also need administrator rights; the site's pointer travels as wParam.
      if (QV_cUserInfo* site = MenuSite(); site && RequireAdministrator())
        QV_cUserDB::SendToMainWnd(UM_OPEN_DVR_SETTING, AsWParam(site), 0);
      break;
    default: break;
  }
}

void QV_cControlDlg::OnConfiguration() {
  if (!m_pConnectView || !m_pSelected) return;
  const QV_sTreeItem item = m_pConnectView->GetMenuItem();
  // The header's current item; the menu row is compared with it to choose the pop-up kind.
  const QV_sTreeItem shown{m_pSelected->GetGroup(), m_pSelected->GetDvr()};
  // The top row's is the operator's own configuration, which a user may
  // open too, as the menu offers; every other row's edits the address book.
  if (item.group == 0) {
    if (RequireLogOn())
      QV_cUserDB::SendToMainWnd(UM_SHOW_POPUP, shown.group != 0 ? kPopupUserOther : kPopupUser, kShowPlacement);
    return;
  }
  // Every row other than the top one needs administrator rights.
  if (!RequireAdministrator()) return;
  if (item.n < 0) {
    // A group the header already shows is opened by its index.
    if (item == shown) {
      QV_cUserDB::SendToMainWnd(UM_SHOW_POPUP, kPopupGroup, LPARAM(item.group));
      return;
    }
    // The pop-up is asked for by the key of the group's map row, which an
    // address book written elsewhere may lack: it is made first.
    if (QString why; !QV_cUserDB::RepairElementsOf(nullptr, item.group, &why)) {
      // On failure the reason is shown and no pop-up is asked for.
      QV_cUserDB::ShowNotice(PanelText("The configuration cannot be opened:") + " " + why);
      return;
    }
    QString key = QV_cUserDB::GetParentID(nullptr, item.group);
    QV_cUserDB::SendToMainWnd(UM_SHOW_POPUP, kPopupGroupByKey, AsLParam(&key));
    return;
  }
  const QV_cUserInfo* site = MenuSite();
  if (!site) return;  // deleted meanwhile
  QString key = QV_cUserDB::GetParentID(site, item.group);
  // A DVR the header already shows gets kPopupDvr; any other DVR is asked for by its key.
  QV_cUserDB::SendToMainWnd(UM_SHOW_POPUP, item == shown ? kPopupDvr : kPopupDvrByKey, AsLParam(&key));
}

// ---- context menus ---------------------------------------------------------------------

void QV_cControlDlg::OnCallMenu(const QPoint* item) {
  if (!item || !m_pMenuManager) return;
  // A result of 0 means nothing was chosen, so no command runs.
  if (const int command = m_pMenuManager->PopupMenu(item, this)) OnCommand(command);
}

void QV_cControlDlg::OnCommentMenu() {
  if (!m_pMenuManager) return;
  // The comment list's menu commands go through the same OnCommand, and those that need a row use
  // the tree's last right-clicked row.
  if (const int command = m_pMenuManager->PopupMenu(site_menu::kComment, this)) OnCommand(command);
}
