#pragma once
// The map viewer's context menus: the items of menu 7825 it shows for a
// submenu, the operator's permission and the DVR's status. The map trims the
// menu its own way: an administrator sees every item that fits the DVR's
// state, anybody else only the items his rights allow (site_menu's rule,
// which the commands check again where they run).
#include "menu/site_menu.h"

namespace map_menu {

// Submenus of menu 7825 that the map uses.
enum Submenu {
  kTopMap = site_menu::kBackGround,        // the empty top map
  kGroupMap = site_menu::kBackGround2,     // an empty group map
  kSiteMap = site_menu::kConnect,          // an empty DVR map
  kGroupElement = site_menu::kRoot,        // a group on the top map
  kSiteElement = site_menu::kConnect2,     // a DVR on a group map
};

// The items shown, untranslated. permission: 0 administrator, 2 user, 3
// nobody logged on; status: the DVR's (submenus 2 and 4).
QV_cMenuItems Items(int submenu, int permission, int status);

}  // namespace map_menu
