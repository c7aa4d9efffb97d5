/*
 * Builds the map's context menu items as command ids, 0 for a separator. Trimmed picks a fixed
 * list per submenu from whether the operator is an administrator and the DVR's live state; Items
 * then drops every command the permission outranks and tidies the separators. RequiredPermission
 * gives each command's highest allowed permission level, Text its English label.
 */
#include "map_menu.h"

#include <algorithm>

namespace map_menu {

namespace {

enum class Live { kOff, kReady, kOn };  // not connected; report up (2, 12); live up (4, 14)

Live LiveState(int status) {
  if (status == 2 || status == 12) return Live::kReady;
  if (status == 4 || status == 14) return Live::kOn;
  return Live::kOff;
}

// What an administrator and any other operator see.
std::vector<int> Trimmed(int submenu, bool admin, int status) {
  const Live live = LiveState(status);
  // Only one of Live Play and Live Stop is offered: Stop with live video up, Play otherwise.
  const int liveItem = live == Live::kOn ? kLiveStop : kLivePlay;
  switch (submenu) {
    case kTopMap:
      if (admin) return {kNewGroup, 0, kConfigTop};
      return {kConfigTop};
    case kGroupMap:
      if (admin) return {kNewDvr, 0, kConfigGroupMap};
      // A non-administrator gets an empty group-map menu.
      return {};
    case kSiteMap:
      if (live == Live::kOff) {
        if (admin) return {kConnect, 0, kDeleteDvr, 0, kConfigDvr};
        return {kConnect};
      }
      if (admin) return {kDisconnect, 0, liveItem, 0, kDeleteDvr, kSettingDvr, 0, kConfigDvr};
      return {kDisconnect, 0, liveItem};
    case kGroupElement:
      if (admin) return {kOpenGroup, 0, kDeleteGroup, 0, kConfigGroup};
      return {kOpenGroup};
    case kSiteElement:
      if (live == Live::kOff) {
        if (admin) return {kOpenDvr, 0, kConnect, 0, kDeleteDvr, 0, kConfigDvr};
        return {kOpenDvr, 0, kConnect};
      }
      if (admin) return {kOpenDvr, 0, kDisconnect, 0, liveItem, 0, kDeleteDvr, 0, kConfigDvr};
      return {kOpenDvr, 0, kDisconnect, 0, liveItem};
    default: return {};
  }
}

// No separator at either end or twice in a row.
void TidySeparators(std::vector<int>& items) {
  std::vector<int> tidy;
  for (int item : items) {
    // A separator is skipped at the start or after another one, and a trailing one is popped: {0,
    // kConnect, 0, 0} becomes {kConnect}.
    if (item == 0 && (tidy.empty() || tidy.back() == 0)) continue;
    tidy.push_back(item);
  }
  if (!tidy.empty() && tidy.back() == 0) tidy.pop_back();
  items = std::move(tidy);
}

}  // namespace

std::vector<int> Items(int submenu, int permission, int status) {
  std::vector<int> items = Trimmed(submenu, permission == 0, status);
  // A larger permission number has fewer rights: a user (2) loses kDeleteDvr, which needs 0, and
  // nobody logged on (3) keeps only commands needing 3.
  std::erase_if(items, [permission](int command) { return command != 0 && permission > RequiredPermission(command); });
  TidySeparators(items);
  return items;
}

int RequiredPermission(int command) {
  switch (command) {
    case kNewGroup:
    case kDeleteGroup:
    case kNewDvr:
    case kDeleteDvr:
    case kConfigGroupMap:
    case kConfigDvr:
    case kConfigGroup:
    case kSettingDvr: return 0;
    case kConfigTop:
    case kConnect:
    case kLivePlay: return 2;
    // Any command not listed, unknown ids included, needs only 3.
    default: return 3;  // open, disconnect, live stop
  }
}

QString Text(int command) {
  switch (command) {
    case kConfigTop:
    case kConfigGroupMap:
    case kConfigDvr:
    case kConfigGroup: return QStringLiteral("Configuration...");
    case kOpenGroup:
    case kOpenDvr: return QStringLiteral("Open");
    case kNewGroup: return QStringLiteral("New Group...");
    case kDeleteGroup: return QStringLiteral("Delete Group");
    case kConnect: return QStringLiteral("Connect");
    case kDisconnect: return QStringLiteral("Disconnect");
    case kLiveStop: return QStringLiteral("Live Stop");
    case kLivePlay: return QStringLiteral("Live Play");
    case kNewDvr: return QStringLiteral("New DVR...");
    case kDeleteDvr: return QStringLiteral("Delete DVR");
    case kSettingDvr: return QStringLiteral("Setting DVR...");
    default: return {};
  }
}

}  // namespace map_menu
