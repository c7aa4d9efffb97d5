// The site tree's and the comment list's context menus: trimming by
// permission and state, the questions asked, and the menus as shown.
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "menu/QV_cMenuManager.h"
#include "qv_messages.h"
#include "shots.h"

namespace {

using namespace site_menu;
// ActionCommands records 0 for a separator, so S lets an expected list match a menu item for item.
constexpr int S = 0;  // separator

// The control panel as the menu manager sees it: names the DVR of a row and
// says whether a group row is expanded.
struct TreeOwner : QWidget, MessageWindow {
  // Answers only UM_MENU_QUERY, first noting the row passed through w; an l of 2 gets the site
  // pointer as the result, an l of 5 whether the group is expanded, and any other l gets 0.
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != UM_MENU_QUERY) return 0;
    asked = *FromParam<QPoint>(w);
    if (l == 2) return reinterpret_cast<LRESULT>(site);
    return l == 5 ? expanded : 0;
  }
  QV_cUserInfo* site = nullptr;
  int expanded = 0;
  // No selection in these tests is {-9, -9}, so this value left in place means the owner was never
  // asked.
  QPoint asked{-9, -9};
};

struct MainWindow : MessageWindow {
  // SetUp makes this the user database's main window; the tables expect kCmdSettingDvr grayed,
  // where it is shown at all, only while settingOpen is nonzero.
  LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override { return msg == UM_QUERY_SETTING_OPEN ? settingOpen : 0; }
  int settingOpen = 0;
};

// Permission 3 logs off; any other value logs on a row whose third cell is "1" for 0 and "2"
// otherwise.
void LogOnAs(int permission) {
  if (permission == 3) return QV_cUserDB::SetLogOff();
  const QString row[] = {"op", "", permission == 0 ? "1" : "2"};
  QV_cUserDB::SetLogOn(row);
}

class MenuManagerTest : public ::testing::Test {
 protected:
  // The user database is reached through static calls, so its main window and log-on outlive a
  // test unless reset here and in TearDown.
  void SetUp() override { QV_cUserDB::SetMainWnd(&main); }
  void TearDown() override {
    QV_cUserDB::SetMainWnd(nullptr);
    QV_cUserDB::SetLogOff();
  }
  MainWindow main;
  TreeOwner owner;
  QV_cUserInfo site{nullptr, 4};
  QV_cMenuManager manager;
};

TEST_F(MenuManagerTest, RepairMenuTrimsByPermissionAndState) {
  struct Row {
    QPoint selection;  // {group, DVR or -1}
    int permission;
    int status;
    int expanded;
    int settingOpen;
    std::vector<int> shown;
    // True when kCmdSettingDvr must be the one grayed item; false means no item may be grayed.
    bool settingGrayed;
  };
  // Statuses 2 and 12 give the same items, as do 4 and 14, while 1 and -1 keep only Disconnect and
  // the admin items; for example permission 3 keeps Live Stop at 14 but loses Live Play at 12.
  const Row rows[] = {
      // top row
      {{0, -1}, 0, 0, 0, 0, {kCmdNewGroup, S, kCmdConfigTop}, false},
      {{0, -1}, 2, 0, 0, 0, {kCmdConfigTop}, false},
      {{0, -1}, 3, 0, 0, 0, {}, false},
      // a DVR, disconnected
      {{1, 0}, 0, 0, 0, 0, {kCmdConnect, S, kCmdDeleteDvr, S, kCmdConfigDvr}, false},
      {{1, 0}, 2, 0, 0, 0, {kCmdConnect}, false},
      {{1, 0}, 3, 0, 0, 0, {}, false},  // connecting needs a log-on
      // logged in, no live video
      {{1, 0}, 0, 2, 0, 0, {kCmdDisconnect, S, kCmdLivePlay, S, kCmdDeleteDvr, kCmdSettingDvr, S, kCmdConfigDvr}, false},
      {{1, 0}, 0, 12, 0, 1, {kCmdDisconnect, S, kCmdLivePlay, S, kCmdDeleteDvr, kCmdSettingDvr, S, kCmdConfigDvr}, true},
      {{1, 0}, 2, 2, 0, 1, {kCmdDisconnect, S, kCmdLivePlay}, false},
      {{1, 0}, 3, 12, 0, 0, {kCmdDisconnect}, false},  // live video needs a log-on
      // live video up
      {{1, 0}, 0, 4, 0, 1, {kCmdDisconnect, S, kCmdLiveStop, S, kCmdDeleteDvr, kCmdSettingDvr, S, kCmdConfigDvr}, true},
      {{1, 0}, 0, 14, 0, 0, {kCmdDisconnect, S, kCmdLiveStop, S, kCmdDeleteDvr, kCmdSettingDvr, S, kCmdConfigDvr}, false},
      {{1, 0}, 2, 4, 0, 0, {kCmdDisconnect, S, kCmdLiveStop}, false},
      {{1, 0}, 3, 14, 0, 0, {kCmdDisconnect, S, kCmdLiveStop}, false},
      // connecting, or the host name did not resolve
      {{1, 0}, 0, 1, 0, 1, {kCmdDisconnect, S, kCmdDeleteDvr, S, kCmdConfigDvr}, false},
      {{1, 0}, 2, 1, 0, 0, {kCmdDisconnect}, false},
      {{1, 0}, 0, -1, 0, 0, {kCmdDisconnect, S, kCmdDeleteDvr, S, kCmdConfigDvr}, false},
      // a group row
      {{2, -1}, 0, 0, 0, 0, {kCmdOpenRow, S, kCmdNewDvr, kCmdDeleteGroup, S, kCmdConfigGroup}, false},
      {{2, -1}, 0, 0, 1, 0, {kCmdCloseRow, S, kCmdNewDvr, kCmdDeleteGroup, S, kCmdConfigGroup}, false},
      {{2, -1}, 2, 0, 0, 0, {kCmdOpenRow}, false},
      {{2, -1}, 3, 0, 1, 0, {kCmdCloseRow}, false},
  };
  owner.site = &site;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row {" << r.selection.x() << "," << r.selection.y() << "} permission "
                                    << r.permission << " status " << r.status << " expanded " << r.expanded
                                    << " setting open " << r.settingOpen);
    LogOnAs(r.permission);
    site.m_nStatus = r.status;
    owner.expanded = r.expanded;
    main.settingOpen = r.settingOpen;
    // Reset so the check below sees this row's query, not the last row's.
    owner.asked = {-9, -9};

    // LoadSubmenu gives the full item list of the submenu TreeSubmenu picks, and RepairMenu trims
    // it in place.
    const int submenu = TreeSubmenu(r.selection);
    QV_cMenuItems items = LoadSubmenu(submenu);
    ASSERT_TRUE(manager.RepairMenu(&owner, r.selection, submenu, &items));
    EXPECT_EQ(Commands(items), r.shown);
    std::vector<int> grayed;
    for (const auto& item : items)
      if (item.bGrayed) grayed.push_back(item.nCommand);
    EXPECT_EQ(grayed, r.settingGrayed ? std::vector<int>{kCmdSettingDvr} : std::vector<int>{});
    // For kBackGround the query is not checked; for any other submenu the owner must have been
    // asked about exactly the selected row.
    if (submenu != kBackGround) {
      EXPECT_EQ(owner.asked, r.selection) << "the owner is asked about the row";
    }
  }
}

// Runs fn on the menu once it is up (or notes that none came up).
struct MenuWatcher {
  // The zero-delay timer fires once an event loop runs, here inside PopupMenu while its menu is
  // up; the lambda holds this, so the watcher must outlive that loop.
  explicit MenuWatcher(std::function<void(QMenu*)> fn) {
    QTimer::singleShot(0, [fn, this] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      shown = menu != nullptr;
      if (menu) fn(menu);
    });
  }
  bool shown = false;
};

std::vector<int> ActionCommands(const QMenu* menu) {
  std::vector<int> commands;
  for (const QAction* a : menu->actions()) commands.push_back(a->isSeparator() ? 0 : a->data().toInt());
  return commands;
}

TEST_F(MenuManagerTest, TreeMenuShowsTrimmedItemsAndReturnsTheChoice) {
  LogOnAs(0);
  site.m_nStatus = 4;
  main.settingOpen = 1;
  owner.site = &site;
  std::vector<int> commands;
  bool settingEnabled = true;
  MenuWatcher watcher([&](QMenu* menu) {
    commands = ActionCommands(menu);
    for (QAction* a : menu->actions())
      if (a->data().toInt() == kCmdSettingDvr) settingEnabled = a->isEnabled();
    SaveShot(menu->grab().toImage(), "tree_menu_dvr_live_admin_setting_busy");
    // Index 2 follows Disconnect and a separator; Return then triggers it, and that is the command
    // PopupMenu returns.
    menu->setActiveAction(menu->actions().at(2));  // Live Stop
    QTest::keyClick(menu, Qt::Key_Return);
  });
  const QPoint row{1, 0};
  EXPECT_EQ(manager.PopupMenu(&row, &owner), kCmdLiveStop);
  EXPECT_TRUE(watcher.shown);
  EXPECT_EQ(commands, (std::vector<int>{kCmdDisconnect, S, kCmdLiveStop, S, kCmdDeleteDvr, kCmdSettingDvr, S,
                                        kCmdConfigDvr}));
  EXPECT_FALSE(settingEnabled);
}

TEST_F(MenuManagerTest, NoMenuWithoutAMenuToShow) {
  LogOnAs(0);
  // Closes any menu that does appear, so a wrong popup cannot hold the test.
  MenuWatcher watcher([](QMenu* menu) { menu->close(); });
  const QPoint dvrRow{1, 0};
  owner.site = nullptr;  // the row names no site
  EXPECT_EQ(manager.PopupMenu(&dvrRow, &owner), 0);
  EXPECT_EQ(manager.PopupMenu(nullptr, &owner), 0);
  EXPECT_EQ(manager.PopupMenu(3, &owner), 0) << "only the comment list's positions";
  EXPECT_EQ(manager.PopupMenu(7, &owner), 0) << "the menu has no such submenu";
  LogOnAs(3);
  const QPoint topRow{0, -1};
  // Logged off, every top-row item is trimmed, as in the table.
  EXPECT_EQ(manager.PopupMenu(&topRow, &owner), 0) << "nothing left to offer";
  // No menu loop ran, so the watcher's timer fires only here, and must find no popup.
  QCoreApplication::processEvents();
  EXPECT_FALSE(watcher.shown);
}

TEST_F(MenuManagerTest, CommentMenuOffersDetailAndRemoveAll) {
  LogOnAs(3);
  std::vector<int> commands;
  MenuWatcher watcher([&](QMenu* menu) {
    commands = ActionCommands(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  // Escape dismisses without a choice; the logged-off comment menu still keeps Detail and Remove
  // All.
  EXPECT_EQ(manager.PopupMenu(kComment, &owner), 0) << "dismissed";
  EXPECT_EQ(commands, (std::vector<int>{kCmdDetail, S, kCmdRemoveAll}));
}

}  // namespace
