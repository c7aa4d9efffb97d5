#pragma once
// Menu 4009 of the viewer library: the context menu of a channel player and
// of the channel grid, untranslated, and the rules that trim it.
#include "menu/site_menu.h"

namespace player_menu {

constexpr int kMenuId = 4009;

enum Command : int {
  kCmdReturnViewer = 32809,
  kCmdSwapWindows = 32812,
  kCmdShowDialog = 32815,
  kCmdShowMaximized = 32816,
  kCmdClearGroup = 32830,
};

// Return Viewer, -, Clear Group, -, Swap Windows, -, Show Dialog..., Show Maximized.
QV_cMenuItems Load();

// The grid's menu on a picked cell, with picked cells in the group.
QV_cMenuItems GridMenu(int picked);

// Where a player is.
enum class Placement { kInCell = 0, kFloating = 1, kMaximized = 2 };
// A player's menu: the group's items while cells are picked, else by placement.
QV_cMenuItems PlayerMenu(int picked, Placement placement);

}  // namespace player_menu
