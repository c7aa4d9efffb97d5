/*
 * Shows the site tree's and the comment list's context menus at the cursor. The comment overload
 * accepts submenus 6 to 10 and shows them translated but untrimmed; the tree overload picks the
 * submenu from the selection, has RepairMenu translate and trim it, and returns the chosen command
 * or 0.
 */
#include "menu/QV_cMenuManager.h"

#include <QCursor>
#include <QWidget>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "qv_messages.h"
#include "ui_thread.h"

namespace {

constexpr int kFirstListSubmenu = 6;
constexpr int kLastListSubmenu = 10;

// UM_MENU_QUERY questions.
constexpr LPARAM kAskSite = 2;
constexpr LPARAM kAskExpanded = 5;

}  // namespace

int QV_cMenuManager::PopupMenu(int submenu, MessageWindow* owner) {
  if (submenu < kFirstListSubmenu || submenu > kLastListSubmenu) return 0;
  QV_cMenuItems items = site_menu::LoadSubmenu(submenu);
  if (items.empty()) return 0;
  site_menu::Translate(items);
  return site_menu::TrackMenu(items, QCursor::pos(), dynamic_cast<QWidget*>(owner));
}

int QV_cMenuManager::PopupMenu(const QPoint* selection, MessageWindow* owner) {
  if (!selection) return 0;
  const int submenu = site_menu::TreeSubmenu(*selection);
  QV_cMenuItems items = site_menu::LoadSubmenu(submenu);
  const QPoint at = QCursor::pos();  // where the click was, before any question is asked
  if (!RepairMenu(owner, *selection, submenu, &items)) return 0;
  return site_menu::TrackMenu(items, at, dynamic_cast<QWidget*>(owner));
}

bool QV_cMenuManager::RepairMenu(MessageWindow* owner, QPoint selection, int submenu, QV_cMenuItems* menu) {
  if (!menu) return false;
  site_menu::Translate(*menu);
  QV_sTreeMenuState state;
  state.permission = QV_cUserDB::GetPermision();
  // A DVR row asks the owner for its site; the site's status and whether settings are open feed
  // the trimming.
  if (submenu == site_menu::kConnect) {
    // A row without a site gets no menu.
    const auto* site = reinterpret_cast<const QV_cUserInfo*>(SendTo(owner, UM_MENU_QUERY, AsWParam(&selection), kAskSite));
    if (!site) return false;
    state.status = site->GetStatus();
    state.settingOpen = QV_cUserDB::SendToMainWnd(UM_QUERY_SETTING_OPEN, 0, 0) != 0 ? 1 : 0;
  } else if (submenu == site_menu::kRoot2) {
    state.expanded = SendTo(owner, UM_MENU_QUERY, AsWParam(&selection), kAskExpanded) != 0 ? 1 : 0;
  }
  // selection.x() is the group index.
  site_menu::TrimTreeMenu(*menu, submenu, selection.x(), state);
  return true;
}
