#pragma once
// Menu 7825 of the viewer library: the context menus of the site tree, the
// DVR comment list and the site map, kept as tables of items. Owners load a
// submenu as items, translate and trim them (the rules are plain functions
// that tests call without a display), then show them as a QMenu whose
// actions carry their command numbers as data.
#include <QPoint>
#include <QString>
#include <vector>

class QMenu;
class QWidget;

// One item of a context menu; command 0 is a separator.
struct QV_sMenuItem {
  int nCommand = 0;
  QString strText;  // English until translated
  bool bGrayed = false;

  bool IsSeparator() const { return nCommand == 0; }
};
using QV_cMenuItems = std::vector<QV_sMenuItem>;

namespace site_menu {

constexpr int kMenuId = 7825;

// Submenus by position, with their resource names.
enum Submenu {
  kBackGround = 0,   // top map / top row of the tree
  kBackGround2 = 1,  // group map
  kConnect = 2,      // a DVR (tree row, DVR map)
  kRoot = 3,         // a group element of the top map
  kConnect2 = 4,     // a DVR element of a group map
  kRoot2 = 5,        // a group row of the tree
  kComment = 6,      // the DVR comment list
  kSubmenuCount = 7,
};

enum Command : int {
  kCmdConfigTop = 32782,       // "Configuration..." of the top map
  kCmdConfigGroupMap = 32785,  // "Configuration..." of a group map
  kCmdConfigDvr = 32786,       // "Configuration..." of a DVR
  kCmdConfigGroup = 32787,     // "Configuration..." of a group
  kCmdOpenGroup = 32788,
  kCmdNewGroup = 32789,
  kCmdDeleteGroup = 32790,
  kCmdConnect = 32792,
  kCmdOpenDvr = 32793,
  kCmdDisconnect = 32795,
  kCmdLiveStop = 32801,
  kCmdLivePlay = 32802,
  kCmdNewDvr = 32803,
  kCmdOpenRow = 32806,
  kCmdCloseRow = 32807,
  kCmdDeleteDvr = 32818,
  kCmdDetail = 32827,
  kCmdRemoveAll = 32828,
  kCmdSettingDvr = 32831,
};

// The items of submenu position n, untranslated; empty for a position the
// menu does not have.
QV_cMenuItems LoadSubmenu(int n);
// Every item's text through QV_cMultiLanguage::GetTrans; separators stay.
void Translate(QV_cMenuItems& items);
// Deletes the item at pos count times over, as deleting by position does in
// the menu's current state; stops when no item is left there.
void RemoveAt(QV_cMenuItems& items, int pos, int count = 1);
void Gray(QV_cMenuItems& items, int command);
// Drops separators at either end and doubled ones.
void TidySeparators(QV_cMenuItems& items);
// The commands in menu order, 0 for a separator (what an operator sees).
std::vector<int> Commands(const QV_cMenuItems& items);

// Who may carry out a command: the highest permission level (0 administrator,
// 2 user, 3 nobody logged on) that may. Changing groups and DVRs, their
// configuration and the DVR-setting window need an administrator; connecting,
// live video and the user's own configuration (top map) a log-on; everything
// else is open. Handlers check it again where they carry a command out.
int RequiredPermission(int command);
bool IsAllowed(int command, int permission);

// A menu of the items, each action's data its command number; greyed items
// are disabled. Owned by parent.
QMenu* BuildMenu(const QV_cMenuItems& items, QWidget* parent);
// Shows the items at the screen point at until the operator chooses or
// dismisses (modal); the chosen command, 0 for none or an empty menu.
int TrackMenu(const QV_cMenuItems& items, const QPoint& at, QWidget* parent = nullptr);

}  // namespace site_menu
