/*
 * Holds menu 7825 as fixed rows per submenu position, plus helpers that load, translate, remove,
 * gray and tidy items, judge a command's rights and build or run a QMenu. A caller loads a
 * submenu, translates and trims it, then either pops it with BuildMenu or runs it modally with
 * TrackMenu, which returns the chosen command id.
 */
#include "menu/site_menu.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "QV_cMultiLanguage.h"

namespace site_menu {

namespace {

struct ItemRow {
  int command;  // 0 separator
  const char* text;
};
// Command 0 with empty text; Translate, BuildMenu and TidySeparators treat it as a separator.
constexpr ItemRow kSeparator{0, ""};

// The submenus by position, items by position.
const std::vector<ItemRow> kSubmenus[kSubmenuCount] = {
    // 0 "BackGround"
    {{kCmdNewGroup, "New Group..."}, kSeparator, {kCmdConfigTop, "Configuration..."}},
    // 1 "BackGround2"
    {{kCmdNewDvr, "New DVR..."}, kSeparator, {kCmdConfigGroupMap, "Configuration..."}},
    // 2 "Connect"
    {{kCmdConnect, "Connect"},
     {kCmdDisconnect, "Disconnect"},
     kSeparator,
     {kCmdLivePlay, "Live Play"},
     {kCmdLiveStop, "Live Stop"},
     kSeparator,
     {kCmdDeleteDvr, "Delete DVR"},
     {kCmdSettingDvr, "Setting DVR..."},
     kSeparator,
     {kCmdConfigDvr, "Configuration..."}},
    // 3 "ROOT"
    {{kCmdOpenGroup, "Open"}, kSeparator, {kCmdDeleteGroup, "Delete Group"}, kSeparator,
     {kCmdConfigGroup, "Configuration..."}},
    // 4 "Connect2"
    {{kCmdOpenDvr, "Open"},
     kSeparator,
     {kCmdConnect, "Connect"},
     {kCmdDisconnect, "Disconnect"},
     kSeparator,
     {kCmdLivePlay, "Live Play"},
     {kCmdLiveStop, "Live Stop"},
     kSeparator,
     {kCmdDeleteDvr, "Delete DVR"},
     kSeparator,
     {kCmdConfigDvr, "Configuration..."}},
    // 5 "ROOT2"
    {{kCmdOpenRow, "Open"},
     {kCmdCloseRow, "Close"},
     kSeparator,
     {kCmdNewDvr, "New DVR..."},
     {kCmdDeleteGroup, "Delete Group"},
     kSeparator,
     {kCmdConfigGroup, "Configuration..."}},
    // 6 "Comment"
    {{kCmdDetail, "Detail..."}, kSeparator, {kCmdRemoveAll, "Remove All"}},
};

}  // namespace

QV_cMenuItems LoadSubmenu(int n) {
  QV_cMenuItems items;
  // A position outside the table gives an empty list, which callers treat as no menu.
  if (n < 0 || n >= kSubmenuCount) return items;
  // Texts stay English until Translate.
  for (const ItemRow& row : kSubmenus[n]) items.push_back({row.command, QString::fromLatin1(row.text)});
  return items;
}

void Translate(QV_cMenuItems& items) {
  for (QV_sMenuItem& item : items)
    if (!item.IsSeparator()) item.strText = QV_cMultiLanguage::GetTrans(item.strText);
}

void RemoveAt(QV_cMenuItems& items, int pos, int count) {
  // Each erase pulls the next item into pos, so count items from pos go: pos 1, count 2 on
  // [a,b,c,d] leaves [a,d]; it stops at the end, and a negative pos removes nothing.
  for (int i = 0; i < count && pos >= 0 && pos < int(items.size()); ++i) items.erase(items.begin() + pos);
}

// Every item with the command stays in the list but is shown disabled by BuildMenu.
void Gray(QV_cMenuItems& items, int command) {
  for (QV_sMenuItem& item : items)
    if (item.nCommand == command) item.bGrayed = true;
}

void TidySeparators(QV_cMenuItems& items) {
  QV_cMenuItems kept;
  for (const QV_sMenuItem& item : items) {
    if (item.IsSeparator() && (kept.empty() || kept.back().IsSeparator())) continue;
    kept.push_back(item);
  }
  if (!kept.empty() && kept.back().IsSeparator()) kept.pop_back();
  items = std::move(kept);
}

std::vector<int> Commands(const QV_cMenuItems& items) {
  std::vector<int> commands;
  for (const QV_sMenuItem& item : items) commands.push_back(item.nCommand);
  return commands;
}

int RequiredPermission(int command) {
  switch (command) {
    case kCmdNewGroup:
    case kCmdDeleteGroup:
    case kCmdNewDvr:
    case kCmdDeleteDvr:
    case kCmdSettingDvr:
    case kCmdConfigGroupMap:
    case kCmdConfigDvr:
    case kCmdConfigGroup:
      return 0;
    case kCmdConnect:
    case kCmdLivePlay:
    case kCmdConfigTop:  // the logged-on user's own configuration
      return 2;
    default:
      return 3;
  }
}

// A lower number means more rights: a user (2) may Connect (needs 2) but not Delete DVR (needs 0).
bool IsAllowed(int command, int permission) { return permission <= RequiredPermission(command); }

// The menu is parented to parent; each action's data holds the command id that TrackMenu and the
// map viewer read back.
QMenu* BuildMenu(const QV_cMenuItems& items, QWidget* parent) {
  auto* menu = new QMenu(parent);
  for (const QV_sMenuItem& item : items) {
    if (item.IsSeparator()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.strText);
    action->setData(item.nCommand);
    action->setEnabled(!item.bGrayed);
  }
  return menu;
}

int TrackMenu(const QV_cMenuItems& items, const QPoint& at, QWidget* parent) {
  // A menu of separators only is not shown and gives 0.
  if (std::none_of(items.begin(), items.end(), [](const QV_sMenuItem& i) { return !i.IsSeparator(); })) return 0;
  // The parent may go while the menu runs; the menu goes with it then.
  QPointer<QMenu> menu = BuildMenu(items, parent);
  const QAction* chosen = menu->exec(at);
  // The menu is gone when its parent went during exec; then the chosen action went too and is not
  // read.
  if (!menu) return 0;
  const int command = chosen ? chosen->data().toInt() : 0;
  // Deleted only after the command is read, since the chosen action belongs to the menu.
  delete menu.data();
  return command;
}

}  // namespace site_menu
