#pragma once
// The map viewer's context menus: which items of menu 7825 it shows for a
// submenu, the operator's permission and the DVR's status, and the rights a
// command needs where it is carried out. Plain functions, no window.
#include <QString>
#include <vector>

namespace map_menu {

// Submenus of menu 7825 that the map uses.
enum Submenu {
  kTopMap = 0,        // "BackGround": empty top map
  kGroupMap = 1,      // "BackGround2": empty group map
  kSiteMap = 2,       // "Connect": empty DVR map
  kGroupElement = 3,  // "ROOT": a group on the top map
  kSiteElement = 4,   // "Connect2": a DVR on a group map
};

enum Command {
  kConfigTop = 32782,       // Configuration... of the top map: the operator's own account
  kConfigGroupMap = 32785,  // Configuration... of the group map
  kConfigDvr = 32786,
  kConfigGroup = 32787,     // Configuration... of a group element
  kOpenGroup = 32788,
  kNewGroup = 32789,
  kDeleteGroup = 32790,
  kConnect = 32792,
  kOpenDvr = 32793,
  kDisconnect = 32795,
  kLiveStop = 32801,
  kLivePlay = 32802,
  kNewDvr = 32803,
  kDeleteDvr = 32818,
  kSettingDvr = 32831,
};

// The commands shown, 0 for a separator, in menu order. permission: 0
// administrator, 2 user, 3 nobody logged on; status: the DVR's (submenus 2, 4).
std::vector<int> Items(int submenu, int permission, int status);

// The highest permission level that may carry command out (0 administrator
// only, 2 any logged-on operator, 3 anybody).
int RequiredPermission(int command);

// The item's English text (translated where it is shown).
QString Text(int command);

}  // namespace map_menu
