#include "player/player_menu.h"

namespace player_menu {

using site_menu::RemoveAt;

QV_cMenuItems Load() {
  return {{kCmdReturnViewer, "Return Viewer"}, {0, {}}, {kCmdClearGroup, "Clear Group"}, {0, {}},
          {kCmdSwapWindows, "Swap Windows"},   {0, {}}, {kCmdShowDialog, "Show Dialog..."},
          {kCmdShowMaximized, "Show Maximized"}};
}

QV_cMenuItems GridMenu(int picked) {
  QV_cMenuItems items = Load();
  RemoveAt(items, 0, 2);
  if (picked == 2) {
    RemoveAt(items, 3, 3);  // Clear Group, -, Swap Windows
  } else if (picked == 4) {
    RemoveAt(items, 2, 3);  // Clear Group, -, Show Maximized
  } else {
    RemoveAt(items, 1, 5);  // Clear Group
  }
  return items;
}

QV_cMenuItems PlayerMenu(int picked, Placement placement) {
  if (picked > 0) return GridMenu(picked);
  QV_cMenuItems items = Load();
  switch (placement) {
    case Placement::kInCell:
      RemoveAt(items, 0, 6);  // Show Dialog..., Show Maximized
      break;
    case Placement::kMaximized:
      RemoveAt(items, 1, 7);  // Return Viewer
      break;
    case Placement::kFloating:
      RemoveAt(items, 2, 5);  // Return Viewer, -, Show Maximized
      break;
  }
  return items;
}

}  // namespace player_menu
