#pragma once
// Which items of menu 7825 the site tree and the DVR comment list offer: the
// rules that trim a loaded submenu by the operator's permission and the state
// of the DVR or group row it was opened on.
#include <QPoint>

#include "menu/site_menu.h"

// What the trimming depends on.
struct QV_sTreeMenuState {
  int permission = 3;   // 0 administrator, 2 user, 3 nobody logged on
  int status = 0;       // the DVR's status (submenu 2)
  int expanded = 0;     // the group row is expanded (submenu 5)
  int settingOpen = 0;  // the DVR-setting window is busy: "Setting DVR..." greyed (submenu 2)
};

namespace site_menu {

// The submenu a tree row {group, DVR or -1} opens: the top row's, a group
// row's or a DVR's.
int TreeSubmenu(const QPoint& selection);

// Trims a loaded submenu by deleting items by position as the tree's rules
// say, then drops any item the permission does not allow (nobody logged on
// may not connect or start live video).
void TrimTreeMenu(QV_cMenuItems& items, int submenu, int group, const QV_sTreeMenuState& state);

}  // namespace site_menu
