#include "map/map_menu.h"

#include <algorithm>

namespace map_menu {

namespace {

using namespace site_menu;

// Whether the map offers command while the DVR has status: connect only a
// DVR that is not connected, live play only with the report connection up,
// live stop only with live video, DVR settings only from a connected DVR.
bool FitsStatus(int command, int status) {
  const bool ready = status == 2 || status == 12;
  const bool live = status == 4 || status == 14;
  switch (command) {
    case kCmdConnect: return !ready && !live;
    case kCmdDisconnect:
    case kCmdSettingDvr: return ready || live;
    case kCmdLivePlay: return ready;
    case kCmdLiveStop: return live;
    default: return true;
  }
}

}  // namespace

QV_cMenuItems Items(int submenu, int permission, int status) {
  if (submenu < kTopMap || submenu > kSiteElement) return {};
  QV_cMenuItems items = LoadSubmenu(submenu);
  std::erase_if(items, [&](const QV_sMenuItem& item) {
    return !item.IsSeparator() && !(FitsStatus(item.nCommand, status) && IsAllowed(item.nCommand, permission));
  });
  TidySeparators(items);
  return items;
}

}  // namespace map_menu
