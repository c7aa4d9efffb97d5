#pragma once
// The context menus of the site tree and of the DVR comment list, for the
// control panel: loads a submenu of menu 7825, translates it, trims it by the
// operator's permission and the DVR's state (asking the owner with
// UM_MENU_QUERY and the main window with UM_QUERY_SETTING_OPEN), shows it at
// the cursor and hands the chosen command back to the owner. A plain object
// without a window; user-interface thread only.
#include <QPoint>

#include "menu/site_menu.h"
#include "menu/tree_menu_rules.h"

class MessageWindow;

class QV_cMenuManager {
 public:
  QV_cMenuManager() = default;
  ~QV_cMenuManager() = default;

  // The comment list's menu: submenu positions 6 to 10 (the menu has only
  // 6, "Comment"), untrimmed. Returns the chosen command, 0 for none or any
  // other submenu. Modal.
  int PopupMenu(int submenu, MessageWindow* owner);
  // The menu of a tree row, selection {group index, DVR index or -1 for the
  // group row}: the top row's, a group row's or a DVR's, trimmed by
  // RepairMenu. Returns the chosen command, 0 when none was chosen or no
  // menu shown (a DVR row whose site the owner does not name). Modal.
  int PopupMenu(const QPoint* selection, MessageWindow* owner);
  // Translates and trims menu, a loaded submenu. Submenu 2 asks the owner
  // for the DVR (UM_MENU_QUERY, selection, 2): when the owner names none the
  // menu is not to be shown and the answer is false. Submenu 5 asks whether
  // the group row is expanded (UM_MENU_QUERY, selection, 5).
  bool RepairMenu(MessageWindow* owner, QPoint selection, int submenu, QV_cMenuItems* menu);
};
