// The map viewer's rules, without a window: its context menus by submenu,
// permission and status, and where its background picture is drawn and
// found.
#include <gtest/gtest.h>

#include <vector>

#include "map/map_menu.h"
#include "map/map_view_rules.h"

namespace {

using namespace site_menu;
using map_menu::kGroupElement;
using map_menu::kGroupMap;
using map_menu::kSiteElement;
using map_menu::kSiteMap;
using map_menu::kTopMap;

// The cases expect Live Play for status 2 and 12, Live Stop for 4 and 14, and Connect for 0, 1 and
// -1; permission 2 drops the delete and config items, and permission 3 leaves only what needs no
// log-on.
TEST(MapMenu, ItemsByPermissionAndStatus) {
  struct Case {
    int submenu, permission, status;
    // Expected ids in menu order, zeros included, as Commands returns them.
    std::vector<int> items;
  } cases[] = {
      {kTopMap, 0, 0, {kCmdNewGroup, 0, kCmdConfigTop}},
      {kTopMap, 2, 0, {kCmdConfigTop}},
      {kTopMap, 3, 0, {}},  // the account pop-up needs somebody logged on
      {kGroupMap, 0, 0, {kCmdNewDvr, 0, kCmdConfigGroupMap}},
      {kGroupMap, 2, 0, {}},
      {kSiteMap, 0, 2, {kCmdDisconnect, 0, kCmdLivePlay, 0, kCmdDeleteDvr, kCmdSettingDvr, 0, kCmdConfigDvr}},
      {kSiteMap, 0, 14, {kCmdDisconnect, 0, kCmdLiveStop, 0, kCmdDeleteDvr, kCmdSettingDvr, 0, kCmdConfigDvr}},
      {kSiteMap, 0, 1, {kCmdConnect, 0, kCmdDeleteDvr, 0, kCmdConfigDvr}},
      {kSiteMap, 2, 12, {kCmdDisconnect, 0, kCmdLivePlay}},
      {kSiteMap, 2, 4, {kCmdDisconnect, 0, kCmdLiveStop}},
      {kSiteMap, 2, 0, {kCmdConnect}},
      {kSiteMap, 3, 2, {kCmdDisconnect}},  // nobody logged on: no Live Play
      {kSiteMap, 3, 4, {kCmdDisconnect, 0, kCmdLiveStop}},
      {kSiteMap, 3, 0, {}},  // no Connect
      {kGroupElement, 0, 0, {kCmdOpenGroup, 0, kCmdDeleteGroup, 0, kCmdConfigGroup}},
      {kGroupElement, 3, 0, {kCmdOpenGroup}},
      {kSiteElement, 0, 2, {kCmdOpenDvr, 0, kCmdDisconnect, 0, kCmdLivePlay, 0, kCmdDeleteDvr, 0, kCmdConfigDvr}},
      {kSiteElement, 0, -1, {kCmdOpenDvr, 0, kCmdConnect, 0, kCmdDeleteDvr, 0, kCmdConfigDvr}},
      {kSiteElement, 2, 14, {kCmdOpenDvr, 0, kCmdDisconnect, 0, kCmdLiveStop}},
      {kSiteElement, 2, 0, {kCmdOpenDvr, 0, kCmdConnect}},
      {kSiteElement, 3, 0, {kCmdOpenDvr}},
      {kSiteElement, 3, 12, {kCmdOpenDvr, 0, kCmdDisconnect}},
  };
  // Streaming the submenu, permission and status names the failing row.
  for (const Case& c : cases)
    EXPECT_EQ(Commands(map_menu::Items(c.submenu, c.permission, c.status)), c.items)
        << "submenu " << c.submenu << ", permission " << c.permission << ", status " << c.status;
}

TEST(MapBackground, FittedWholeAndCentred) {
  // 400x100 scaled by min(800/400, 600/100) = 2 gives 800x200, centred at y = (600 - 200) / 2 =
  // 200.
  EXPECT_EQ(map_rules::FittedBackground({400, 100}, {800, 600}), QRect(0, 200, 800, 200));
  // Here the height limits the scale: min(8, 2) = 2 gives 200x600, centred at x = (800 - 200) / 2
  // = 300.
  EXPECT_EQ(map_rules::FittedBackground({100, 300}, {800, 600}), QRect(300, 0, 200, 600));
  // A zero-sized picture has no fit, so the rect is null.
  EXPECT_TRUE(map_rules::FittedBackground({0, 0}, {800, 600}).isNull());
  // A relative path with backslashes is joined to the program folder with forward slashes.
  EXPECT_EQ(map_rules::BackgroundFile("maps\\plan.png", "/prog/"), "/prog/maps/plan.png");
  // An absolute path is kept as it is, and an empty one stays empty.
  EXPECT_EQ(map_rules::BackgroundFile("/srv/maps/plan.png", "/prog/"), "/srv/maps/plan.png");
  EXPECT_EQ(map_rules::BackgroundFile("", "/prog/"), "");
}

}  // namespace
