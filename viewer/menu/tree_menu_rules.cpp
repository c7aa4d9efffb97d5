#include "menu/tree_menu_rules.h"

#include <algorithm>

namespace site_menu {

namespace {

bool ReportOnly(int status) { return status == 2 || status == 12; }  // logged in, no live video
bool LiveUp(int status) { return status == 4 || status == 14; }

// Submenu 2 "Connect": Connect, Disconnect, -, Live Play, Live Stop, -,
// Delete DVR, Setting DVR..., -, Configuration...
void TrimDvrMenu(QV_cMenuItems& items, const QV_sTreeMenuState& state) {
  const int s = state.status;
  const bool administrator = state.permission == 0;
  RemoveAt(items, s == 0 ? 1 : 0);  // Disconnect when disconnected, else Connect
  if (ReportOnly(s) || LiveUp(s)) {
    RemoveAt(items, ReportOnly(s) ? 3 : 2);  // Live Stop, or Live Play
    if (!administrator) RemoveAt(items, 3, 5);
    if (state.settingOpen) Gray(items, kCmdSettingDvr);
    return;
  }
  RemoveAt(items, 2, 3);  // both live items and their separator
  RemoveAt(items, 3);     // Setting DVR...
  if (!administrator) RemoveAt(items, 1, 5);
}

}  // namespace

int TreeSubmenu(const QPoint& selection) {
  if (selection.x() == 0) return kBackGround;
  return selection.y() < 0 ? kRoot2 : kConnect;
}

void TrimTreeMenu(QV_cMenuItems& items, int submenu, int group, const QV_sTreeMenuState& state) {
  const int p = state.permission;
  switch (submenu) {
    case kBackGround:
      if (group != 0) break;
      if (p > 0) RemoveAt(items, 0, 2);  // New Group... and its separator
      if (p > 2) RemoveAt(items, 0);     // Configuration...
      break;
    case kConnect:
      TrimDvrMenu(items, state);
      break;
    case kRoot2:
      RemoveAt(items, state.expanded ? 0 : 1);  // Open when expanded, else Close
      if (p != 0) RemoveAt(items, 1, 5);
      break;
    default:
      break;
  }
  std::erase_if(items, [p](const QV_sMenuItem& item) { return !item.IsSeparator() && !IsAllowed(item.nCommand, p); });
  TidySeparators(items);
}

}  // namespace site_menu
