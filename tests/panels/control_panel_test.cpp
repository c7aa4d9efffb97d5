// The side panel in its docking bar, driven through its real controls: the
// tree's rows, clicks, menus and scroll strip, the header, the tab strip,
// the splitter, the map box and the comment list. Pixels are sampled from
// pictures and frames, never from text.
#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QTest>

#include "QV_cSelected.h"
#include "QV_cSplitterControl.h"
#include "QV_cTabView.h"
#include "control_panel_fixture.h"
#include "menu/site_menu.h"
#include "menu_choice.h"
#include "panel_layout.h"
#include "pump.h"
#include "shots.h"

namespace {

using namespace std::chrono_literals;

TEST_F(ControlPanelTest, LayoutFollowsTheSize) {
  const QV_sPanelLayout layout = LayoutPanel(240, 600);
  EXPECT_EQ(layout.splitter, QRect(0, 397, 240, 5));
  EXPECT_EQ(layout.dragLow, 2);
  EXPECT_EQ(layout.dragHigh, 595);
  EXPECT_EQ(layout.header, QRect(1, 1, 238, 78));
  EXPECT_EQ(layout.tabs, QRect(0, 80, 240, 22));
  EXPECT_EQ(layout.pages, QRect(2, 103, 236, 292));
  EXPECT_EQ(layout.tree, QRect(2, 128, 236, 267));
  EXPECT_EQ(layout.comments, QRect(2, 405, 236, 189));

  AddBook();
  OpenPanel();
  const QSize size = panel_->size();
  const QV_sPanelLayout shown = LayoutPanel(size.width(), size.height());
  EXPECT_EQ(tree_->geometry(), shown.tree);
  EXPECT_EQ(panel_->GetCommentList()->geometry(), shown.comments);
  EXPECT_EQ(panel_->GetSplitter()->geometry(), shown.splitter);
  EXPECT_EQ(panel_->GetSelectedView()->geometry(), shown.header);
  EXPECT_EQ(panel_->GetTabView()->geometry(), shown.tabs);
  EXPECT_EQ(panel_->GetMapBox()->geometry(), QRect(10, 108, 15, 15));
}

// The bar stops the splitter 2 pixels below the panel's top and 5 above its
// bottom; the pages and the comment list move with it; a resize lays
// everything out by the two-thirds rule again.
TEST_F(ControlPanelTest, SplitterDragIsClampedAndMovesPagesAndList) {
  AddBook();
  OpenPanel();
  QV_cSplitterControl* splitter = panel_->GetSplitter();
  const int h = panel_->height();
  const QV_sPanelLayout layout = LayoutPanel(panel_->width(), h);
  const int start = splitter->geometry().center().y();
  for (const int target : {-300, 5000, 300}) {
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(20, 2));
    QTest::mouseMove(splitter, QPoint(20, target - splitter->y()));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(20, target - splitter->y()));
    const int at = splitter->geometry().center().y();
    EXPECT_EQ(at, target < 0 ? 2 : target > h ? h - 5 : target);
    const int shift = at - start;
    // Both move by the drag; a page squeezed past its top keeps no height.
    const int treeBottom = std::max(layout.tree.top() - 1, layout.tree.bottom() + shift);
    EXPECT_EQ(tree_->geometry(), QRect(QPoint(layout.tree.topLeft()), QPoint(layout.tree.right(), treeBottom)));
    EXPECT_EQ(panel_->GetLiveView()->geometry(), QRect(QPoint(2, 103), QPoint(layout.pages.right(), std::max(102, treeBottom))));
    EXPECT_EQ(panel_->GetCommentList()->geometry().top(), std::min(layout.comments.bottom() + 1, layout.comments.top() + shift));
  }
  frame_->resize(frame_->width(), frame_->height() + 40);
  QCoreApplication::processEvents();
  const QV_sPanelLayout again = LayoutPanel(panel_->width(), panel_->height());
  EXPECT_EQ(tree_->geometry(), again.tree);
  EXPECT_EQ(splitter->geometry(), again.splitter);
}

TEST_F(ControlPanelTest, TreeShowsGroupsAndDvrsByStatus) {
  auto live = StartDvr(16, /*live=*/true);
  SilentPort stuck;
  AddBook(live->Port(), stuck.Port());
  OpenPanel();
  QV_cUpdateData& data = *data_;
  data.GetInfo("k-gate")->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return data.GetInfo("k-gate")->GetStatus() == 2; }));
  data.GetInfo("k-gate")->Connect(1);
  data.GetInfo("k-dock")->Connect(0);
  data.GetInfo("k-quay")->m_nStatus = -1;  // its host did not resolve
  ASSERT_TRUE(PumpUntil([&] {
    return data.GetInfo("k-gate")->GetStatus() == 4 && data.GetInfo("k-dock")->GetStatus() == 1;
  }));
  // Open South through its menu: Location, North, Gate, Pier, Quay, South, Dock.
  MenuChoice open(site_menu::kCmdOpenRow);
  QTest::mousePress(tree_, Qt::RightButton, {}, RowPoint(5));
  EXPECT_EQ(open.offered.front(), site_menu::kCmdOpenRow);
  ASSERT_EQ(tree_->GetRowCount(), 7);

  QTest::mouseClick(tree_, Qt::LeftButton, {}, RowPoint(2));  // select Gate (live)
  QCoreApplication::processEvents();
  const QImage shot = Shot(tree_);
  const struct {
    int row;
    int x;
    const char* icon;
  } icons[] = {{1, 5, "folder_open16.bmp"}, {2, 15, "connect_yes.bmp"}, {3, 15, "connect_no.bmp"},
               {4, 15, "connect_no.bmp"},   {5, 5, "folder_open16.bmp"}, {6, 15, "connect_ing.bmp"}};
  for (const auto& i : icons) {
    EXPECT_TRUE(ShowsIcon(shot, QRect(i.x, 1 + i.row * kRow + 2, 16, 16), i.icon, kTreeGround)) << "row " << i.row;
  }
  EXPECT_EQ(shot.pixelColor(2, 1 + 2 * kRow + 5), kCursorFrame) << "the cursor row's frame";
  EXPECT_EQ(shot.pixelColor(2, 1 + 3 * kRow + 5), QColor(Qt::black)) << "another row's frame";
  EXPECT_EQ(shot.pixelColor(tree_->width() - 8, 5), ToQColor(RGB(170, 182, 170))) << "strip without thumb";

  // The header shows the live DVR: its picture in a green frame and the play mark.
  const QImage header = Shot(panel_->GetSelectedView());
  EXPECT_TRUE(ShowsIcon(header, QRect(11, 23, 32, 32), "connect_yes.bmp", Qt::black));
  EXPECT_EQ(header.pixelColor(10, 40), ToQColor(RGB(0, 224, 0)));
  EXPECT_EQ(header.pixelColor(222, 12), ToQColor(RGB(0, 224, 0))) << "play mark";
  QTest::mouseClick(tree_, Qt::LeftButton, {}, RowPoint(4));  // Quay, host not resolved
  EXPECT_TRUE(ShowsIcon(Shot(panel_->GetSelectedView()), QRect(11, 23, 32, 32), "connect_no.bmp", Qt::black));
  QTest::mouseClick(tree_, Qt::LeftButton, {}, RowPoint(2));

  SaveShot(Shot(panel_), "control_panel");
  SaveShot(Shot(bar_), "control_panel_in_bar");
  data.GetInfo("k-quay")->m_nStatus = 0;
}

// Clicks select, double clicks connect a DVR that is not live yet and open
// or close a group, but never the location group.
TEST_F(ControlPanelTest, TreeClicksSelectConnectAndOpen) {
  auto dvr = StartDvr();
  AddBook(dvr->Port());
  OpenPanel();
  BusProbe bus;
  QV_cUserInfo* gate = data_->GetInfo("k-gate");

  QTest::mouseClick(tree_, Qt::LeftButton, {}, RowPoint(3));
  ASSERT_EQ(bus.Count(UM_SELECT_DVR), 1);
  EXPECT_EQ(bus.Of(UM_SELECT_DVR)[0].w, 1u);
  EXPECT_EQ(bus.Of(UM_SELECT_DVR)[0].l, 1);
  EXPECT_EQ(panel_->GetCurrentUser(), QPoint(1, 1));
  bus.Clear();
  QTest::mouseClick(tree_, Qt::LeftButton, {}, RowPoint(20));
  EXPECT_EQ(bus.Count(UM_SELECT_DVR), 0) << "below the last row";

  QTest::mouseDClick(tree_, Qt::LeftButton, {}, RowPoint(2));
  ASSERT_TRUE(PumpUntil([&] { return gate->GetStatus() == 2 && gate->m_nPending < 0; }));
  QTest::mouseDClick(tree_, Qt::LeftButton, {}, RowPoint(2));
  ASSERT_TRUE(PumpUntil([&] { return gate->GetStatus() == 4; })) << "the second double click opens live";
  PumpUntil([&] { return gate->m_nPending < 0; });
  bus.Clear();
  QTest::mouseDClick(tree_, Qt::LeftButton, {}, RowPoint(2));
  PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(bus.texts.empty()) << "live already: no request";
  EXPECT_EQ(dvr->AcceptedConnections(), 2);

  bus.Clear();
  QTest::mouseDClick(tree_, Qt::LeftButton, {}, RowPoint(0));
  EXPECT_EQ(tree_->GetRowCount(), 6) << "the location group does not open";
  ASSERT_GE(bus.Count(UM_SELECT_DVR), 1);
  EXPECT_EQ(bus.Of(UM_SELECT_DVR).back().w, 0u);
  EXPECT_EQ(bus.Of(UM_SELECT_DVR).back().l, -1);
  QTest::mouseDClick(tree_, Qt::LeftButton, {}, RowPoint(1));
  EXPECT_EQ(tree_->GetRowCount(), 3) << "North closed";
  QTest::mouseDClick(tree_, Qt::LeftButton, {}, RowPoint(2));
  EXPECT_EQ(tree_->GetRowCount(), 4) << "South opened";
}

// The tree's menus route their commands: Disconnect marks the DVR closed by
// the operator, Configuration asks the main window for the pop-up that fits
// the row and the header's selection; an operator without the rights is told.
TEST_F(ControlPanelTest, MenuCommandsAreRouted) {
  AddBook();
  OpenPanel();
  MainProbe main;
  QV_cUserInfo* pier = data_->GetInfo("k-pier");
  {
    MenuChoice disconnect(site_menu::kCmdDisconnect);
    pier->m_nStatus = 2;
    QTest::mousePress(tree_, Qt::RightButton, {}, RowPoint(3));
    EXPECT_EQ(pier->m_bLiveClosed, 1);
    EXPECT_EQ(pier->GetStatus(), 0);
  }
  struct Case {
    int row;
    int selectedRow;  // clicked first: what the header shows
    WPARAM kind;
    LPARAM parameter;  // -1: a key, checked below
  } cases[] = {
      {0, 0, 1, 64}, {0, 1, 6, 64}, {1, 1, 2, 1}, {1, 0, 4, -1}, {3, 3, 3, -1}, {3, 2, 5, -1},
  };
  for (const auto& c : cases) {
    main.heard.clear();
    QTest::mouseClick(tree_, Qt::LeftButton, {}, RowPoint(c.selectedRow));
    const int command = c.row == 0 ? site_menu::kCmdConfigTop
                        : c.row == 1 ? site_menu::kCmdConfigGroup
                                     : site_menu::kCmdConfigDvr;
    MenuChoice configure(command);
    QTest::mousePress(tree_, Qt::RightButton, {}, RowPoint(c.row));
    std::vector<QV_sHeard> popups;
    for (const auto& h : main.heard) {
      if (h.msg == UM_SHOW_POPUP) popups.push_back(h);
    }
    ASSERT_EQ(popups.size(), 1u) << c.row << "/" << c.selectedRow;
    EXPECT_EQ(popups[0].w, c.kind);
    if (c.parameter >= 0) {
      EXPECT_EQ(popups[0].l, c.parameter);
    }
    if (c.kind == 4) {
      EXPECT_EQ(main.popupKey, "g-North");
    }
    if (c.kind == 3 || c.kind == 5) {
      EXPECT_EQ(main.popupKey, "k-pier");
    }
  }
  main.heard.clear();
  LogOnAs(2);
  panel_->OnCommand(site_menu::kCmdConfigGroup);
  EXPECT_TRUE(main.heard.empty());
  EXPECT_EQ(Notices().size(), 1u);
}

// A DVR's id is not its place in the list: after an insert and a delete
// the focused window still selects its own DVR.
TEST_F(ControlPanelTest, FocusedWindowSelectsItsDvrByIdAfterInsertAndDelete) {
  AddBook();
  OpenPanel();
  BusProbe bus;
  const int dockId = data_->GetInfo("k-dock")->GetID();
  const int pierId = data_->GetInfo("k-pier")->GetID();
  const auto focus = [&](int windowId, QPoint expected, int row) {
    bus.Clear();
    QPoint window(windowId, 0);
    QV_cUserDB::QVMessage(UM_FOCUS_CHANNEL, 0, AsLParam(&window));
    ASSERT_EQ(bus.Count(UM_SELECT_DVR), 1) << windowId;
    EXPECT_EQ(QPoint(int(bus.Of(UM_SELECT_DVR)[0].w), int(bus.Of(UM_SELECT_DVR)[0].l)), expected) << windowId;
    EXPECT_EQ(tree_->GetCurRow(), row) << windowId;
  };
  const QString create[10] = {"", "North", "Harbour", "127.0.0.1", "1", "admin", "1234", "1", "TR630", "0"};
  QV_cUserDB::QVMessage(UM_CREATE_DVR, AsWParam(create), 0);
  ASSERT_EQ(data_->GetUserCount(), 5);
  focus(dockId, {2, 0}, 7);        // Location, North, 4 DVRs, South, Dock (South opened)
  focus(dockId + 128, {2, 0}, 7);  // its playback window
  QPoint gate(1, 0);
  QV_cUserDB::QVMessage(UM_TREE_COMMAND, 32818, AsLParam(&gate));
  ASSERT_EQ(data_->GetUserCount(), 4);
  focus(pierId, {1, 0}, 2);
}

// The selection is the DVR or group itself, not its place: deleting items
// above it, choosing it from the map or a video window, then changing the
// address book leaves the header, the cursor and the pages on it; once it is
// deleted nothing is selected anywhere.
TEST_F(ControlPanelTest, SelectionFollowsItsItemThroughChangesOfTheAddressBook) {
  AddBook();
  OpenPanel();
  BusProbe bus;
  const QV_cSelected* header = panel_->GetSelectedView();
  const auto expectSelected = [&](const QV_cUserInfo* site, QPoint item, int row) {
    EXPECT_EQ(QPoint(header->GetGroup(), header->GetDvr()), item) << "the header";
    EXPECT_EQ(tree_->GetCurRow(), row);
    int g = -1, n = -1;
    tree_->RowToItem(tree_->GetCurRow(), &g, &n);
    EXPECT_EQ(QPoint(g, n), item) << "the cursor row's item";
    ASSERT_GE(bus.Count(UM_SELECTION_INFO), 1);
    EXPECT_EQ(bus.Of(UM_SELECTION_INFO).back().w, AsWParam(site)) << "the map's site";
    EXPECT_EQ(panel_->GetLiveView()->GetDvr(), site) << "the Live tab's";
  };
  const auto fromMenu = [&](int row, int command) {
    MenuChoice choice(command);
    QTest::mousePress(tree_, Qt::RightButton, {}, RowPoint(row));
    ASSERT_NE(std::find(choice.offered.begin(), choice.offered.end(), command), choice.offered.end());
  };
  QV_cUserInfo* quay = data_->GetInfo("k-quay");
  QV_cUserInfo* dock = data_->GetInfo("k-dock");

  QTest::mouseClick(tree_, Qt::LeftButton, {}, RowPoint(4));
  expectSelected(quay, {1, 2}, 4);
  fromMenu(3, site_menu::kCmdDeleteDvr);  // Pier, above it
  ASSERT_EQ(data_->GetUserCount(), 3);
  expectSelected(quay, {1, 1}, 3);
  QCoreApplication::processEvents();
  EXPECT_EQ(Shot(tree_).pixelColor(2, 1 + 3 * kRow + 5), kCursorFrame) << "the cursor frame on Quay's row";
  SaveShot(Shot(panel_), "tree_after_deletion_above_the_selection");

  // The map opens Dock; then a DVR is added to North, above it.
  QV_cUserDB::QVMessage(UM_OPEN_OBJECT, 2, 0);
  expectSelected(dock, {2, 0}, 5);  // Location, North, Gate, Quay, South, Dock
  const QString create[10] = {"", "North", "Harbour", "127.0.0.1", "1", "admin", "1234", "1", "TR630", "0"};
  QV_cUserDB::QVMessage(UM_CREATE_DVR, AsWParam(create), 0);
  ASSERT_EQ(data_->GetUserCount(), 4);
  expectSelected(dock, {2, 0}, 6);

  // A group selected below a deleted group; South stays open.
  QTest::mouseClick(tree_, Qt::LeftButton, {}, RowPoint(5));
  expectSelected(nullptr, {2, -1}, 5);
  fromMenu(1, site_menu::kCmdDeleteGroup);  // North with its DVRs
  ASSERT_EQ(data_->GetGroupCount(), 2);
  expectSelected(nullptr, {1, -1}, 1);
  EXPECT_EQ(tree_->GetRowCount(), 3);

  // A video window of Dock takes the focus (the Live tab follows the window
  // itself, which this one stands in for); then Dock is deleted.
  QPoint window(dock->GetID(), 0);
  QV_cUserDB::QVMessage(UM_FOCUS_CHANNEL, 0, AsLParam(&window));
  EXPECT_EQ(QPoint(header->GetGroup(), header->GetDvr()), QPoint(1, 0));
  EXPECT_EQ(tree_->GetCurRow(), 2);
  fromMenu(2, site_menu::kCmdDeleteDvr);
  ASSERT_EQ(data_->GetUserCount(), 0);
  expectSelected(nullptr, {0, -1}, 0);
  SaveShot(Shot(panel_), "tree_after_deleting_the_selection");
}

// Thirty DVRs in 267 pixels: a thumb, scrolled by clicks beside it, by
// dragging it and by the wheel.
TEST_F(ControlPanelTest, ScrollStrip) {
  AddGroup("North");
  for (int i = 0; i < 30; ++i) AddDvr({.group = "North", .name = QString("Cam%1").arg(i, 2, 10, QChar('0')), .key = QString("k%1").arg(i)});
  OpenPanel(260, 640);
  const int h = tree_->height();
  const int rows = 32;
  ASSERT_EQ(tree_->GetRowCount(), rows);
  const QV_sScrollThumb thumb = ComputeThumb(rows, h, 0);
  ASSERT_TRUE(thumb.shown);
  const int stripX = tree_->width() - 7;
  const QImage shot = Shot(tree_);
  EXPECT_EQ(shot.pixelColor(stripX, thumb.Begin() + 2), ToQColor(RGB(60, 70, 60))) << "thumb";
  EXPECT_EQ(shot.pixelColor(stripX, thumb.End() + 3), ToQColor(RGB(170, 182, 170))) << "strip below it";

  QTest::mouseClick(tree_, Qt::LeftButton, {}, QPoint(stripX, thumb.End() + 5));
  EXPECT_EQ(tree_->GetTopRow(), 1);
  QTest::mouseClick(tree_, Qt::LeftButton, {}, QPoint(stripX, 0 + 1));
  EXPECT_EQ(tree_->GetTopRow(), 0);
  const int grab = (thumb.Begin() + thumb.End()) / 2;
  QTest::mousePress(tree_, Qt::LeftButton, {}, QPoint(stripX, grab));
  QTest::mouseMove(tree_, QPoint(stripX, grab + 3 * kRow + 5));
  QTest::mouseRelease(tree_, Qt::LeftButton, {}, QPoint(stripX, grab + 3 * kRow + 5));
  EXPECT_EQ(tree_->GetTopRow(), 3);
  QWheelEvent wheel(QPointF(50, 50), tree_->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(tree_, &wheel);
  EXPECT_EQ(tree_->GetTopRow(), 4);
  SaveShot(Shot(tree_), "tree_scrolled");
}

TEST_F(ControlPanelTest, TabsSwitchPagesAndSearchNeedsALogOn) {
  AddBook();
  OpenPanel();
  BusProbe bus;
  QV_cTabView* tabs = panel_->GetTabView();
  const auto rights = tabs->TabRights();
  const auto click = [&](int tab) { QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(rights[std::size_t(tab)] - 6, 10)); };

  click(0);
  EXPECT_EQ(bus.Count(UM_TAB_CHANGED), 0) << "the current tab";
  click(1);
  EXPECT_EQ(tabs->GetCurTab(), 1);
  EXPECT_TRUE(panel_->GetLiveView()->isVisible());
  EXPECT_FALSE(tree_->isVisible());
  EXPECT_FALSE(panel_->GetMapBox()->isVisible());
  click(2);
  EXPECT_TRUE(panel_->GetSearchView()->isVisible());
  ASSERT_EQ(bus.Count(UM_TAB_CHANGED), 2);
  EXPECT_EQ(bus.Of(UM_TAB_CHANGED)[1].w, 2u);

  bus.Clear();
  LogOnAs(3);
  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
  EXPECT_EQ(tabs->GetCurTab(), 0);
  ASSERT_EQ(bus.Count(UM_TAB_CHANGED), 1);
  EXPECT_TRUE(tree_->isVisible());
  EXPECT_TRUE(panel_->GetMapBox()->isVisible());
  EXPECT_EQ(tabs->VisibleTabs(), 2);
  click(2);
  EXPECT_EQ(tabs->GetCurTab(), 0) << "no Search tab while nobody is logged on";
  const QImage strip = Shot(tabs);
  EXPECT_EQ(strip.pixelColor(rights[2], 3), QColor(Qt::black)) << "the Search tab is not drawn";
  EXPECT_EQ(strip.pixelColor(rights[1], 3), ToQColor(RGB(255, 128, 64))) << "the Live tab is";
}

TEST_F(ControlPanelTest, CommentListCollectsStatusTexts) {
  AddBook();
  OpenPanel();
  QTableWidget* list = panel_->GetCommentList();
  for (const char* text : {"Trying to connect...", "Successful connection"}) {
    const QString name = "Gate", shown = text;
    QV_cUserDB::QVMessage(UM_STATUS_TEXT, AsWParam(&name), AsLParam(&shown));
  }
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->item(0, 1)->text(), "Successful connection") << "newest on top";
  EXPECT_EQ(list->item(1, 0)->text(), "Gate");
  SaveShot(Shot(panel_), "control_panel_comments");

  MenuChoice removeAll(site_menu::kCmdRemoveAll);
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(20, 5));
  const QPoint inside(20, 5);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inside, list->viewport()->mapToGlobal(inside));
  QApplication::sendEvent(list->viewport(), &menuEvent);
  EXPECT_EQ(removeAll.offered, (std::vector<int>{site_menu::kCmdDetail, 0, site_menu::kCmdRemoveAll}));
  EXPECT_EQ(list->rowCount(), 0);

  MenuChoice nothing(0);
  QApplication::sendEvent(list->viewport(), &menuEvent);
  EXPECT_FALSE(nothing.offered.empty()) << "an empty list still offers its menu";
}

TEST_F(ControlPanelTest, HeaderDotsAndMapBox) {
  AddBook();
  OpenPanel();
  MainProbe main;
  QV_cSelected* header = panel_->GetSelectedView();
  QV_cUserDB::QVMessage(UM_BUSY_BEGIN, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return header->Dots().start >= 3; }));
  QV_cUserDB::QVMessage(UM_BUSY_BEGIN, 0, 0);
  EXPECT_EQ(header->Dots().start, 0) << "a second begin restarts at the left";
  const QImage busy = Shot(header);
  EXPECT_EQ(busy.pixelColor(BusyDots::X(0) + 2, 70), ToQColor(RGB(0, 224, 0)));
  QV_cUserDB::QVMessage(UM_BUSY_END, 0, 0);
  EXPECT_FALSE(header->Dots().Busy());
  EXPECT_EQ(Shot(header).pixelColor(BusyDots::X(0) + 2, 70), QColor(Qt::black));

  QTest::mouseClick(panel_->GetMapBox(), Qt::LeftButton);
  QTest::mouseClick(panel_->GetMapBox(), Qt::LeftButton);
  ASSERT_EQ(main.heard.size(), 2u);
  EXPECT_EQ(main.heard[0].msg, UM_MAP_MODE);
  EXPECT_EQ(main.heard[0].w, 1u);
  EXPECT_EQ(main.heard[1].w, 0u);
}

// The dots of a 200-pixel header run from the left to dot 22 and back.
TEST(BusyDotsTest, RunBackAndForth) {
  BusyDots dots;
  dots.width = 190;
  dots.Begin();
  int highest = 0, steps = 0;
  while (steps < 100) {
    dots.Step();
    ++steps;
    highest = std::max(highest, dots.start);
    if (dots.start == 0) break;
  }
  EXPECT_EQ(highest, 16);
  EXPECT_EQ(highest + BusyDots::kRun - 1, 22);
  EXPECT_EQ(steps, 32);
  EXPECT_LT(BusyDots::X(22), dots.width);
  EXPECT_GE(BusyDots::X(23), dots.width);
}

TEST_F(ControlPanelTest, DockingBar) {
  AddBook();
  OpenPanel();
  EXPECT_EQ(bar_->windowTitle(), "Connect View");
  EXPECT_EQ(frame_->dockWidgetArea(bar_), Qt::RightDockWidgetArea);
  EXPECT_FALSE(bar_->IsHorz());
  EXPECT_TRUE(bar_->features().testFlag(QDockWidget::DockWidgetClosable));
  EXPECT_TRUE(bar_->features().testFlag(QDockWidget::DockWidgetFloatable));
  frame_->resizeDocks({bar_}, {5}, Qt::Horizontal);
  QCoreApplication::processEvents();
  EXPECT_GE(bar_->width(), QV_cCoolDialogBar::kSmallest);
  bar_->setFloating(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar_->size(), bar_->FloatingSize());
  bar_->setFloating(false);
  bar_->close();
  EXPECT_FALSE(bar_->isVisible());
}

}  // namespace
