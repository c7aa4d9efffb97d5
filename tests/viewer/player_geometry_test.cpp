// Geometry of the channel-grid player, its menus, the group tags and the
// name tag; and the grid picking a group with Ctrl held.
#include <QTest>
#include <gtest/gtest.h>

#include "QV_cUserDB.h"
#include "caption/QV_cGroupTag.h"
#include "caption/QV_cNewCaption.h"
#include "player/QV_cPlayerBG.h"
#include "player/player_lattice.h"
#include "player/player_menu.h"
#include "shots.h"

namespace {

// Sets only the five fields the tests vary; the rest keep their defaults.
QV_sLattice Lattice(int type, int cols, int rows, int top, QSize client) {
  QV_sLattice l;
  l.type = type;
  l.cols = cols;
  l.rows = rows;
  l.top = top;
  l.client = client;
  return l;
}

constexpr int kPage = QV_sLattice::kPage;
constexpr int kScrolling = QV_sLattice::kScrolling;

TEST(PlayerGeometry, CellsAndPositions) {
  struct Case {
    QV_sLattice lattice;
    int cell;
    // Nonzero asks for a place even above the top row: cell 3 with top 1 then gets 3 * 364 + 4 =
    // 1096 on the first row.
    int any;
    QSize size;
    QPoint pos;
  };
  const QSize exact(1456, 976);  // two cells of 728 x 488 each way
  // A 4x4 page on 1456x976 has a 364x244 pitch and a 356x236 cell, 4 pixels in on each side, so
  // cell 5, column 1 row 1, sits at 368, 248; with room to spare one way the pitch keeps its shape
  // and the grid is centred, as (2000 - 1456) / 2 + 4 = 276.
  const Case cases[] = {
      {Lattice(kPage, 4, 4, 0, exact), 0, 0, {356, 236}, {4, 4}},
      {Lattice(kPage, 4, 4, 0, exact), 5, 0, {356, 236}, {368, 248}},
      {Lattice(kPage, 4, 4, 0, exact), 16, 0, {356, 236}, {-1, -1}},  // past the page
      {Lattice(kPage, 4, 4, 1, exact), 3, 0, {356, 236}, {-1, -1}},   // above the first row
      {Lattice(kPage, 4, 4, 1, exact), 3, 1, {356, 236}, {1096, 4}},  // ... placed anyway
      {Lattice(kPage, 4, 4, 1, exact), 4, 0, {356, 236}, {4, 4}},
      {Lattice(kPage, 4, 4, 0, {2000, 976}), 0, 0, {356, 236}, {276, 4}},   // centred across
      {Lattice(kPage, 4, 4, 0, {1456, 1200}), 0, 0, {356, 236}, {4, 116}},  // centred down
      {Lattice(kScrolling, 2, 2, 0, {1456, 1100}), 0, 0, {720, 480}, {4, 66}},
      {Lattice(kScrolling, 2, 2, 0, {1456, 1100}), 2, 0, {720, 480}, {4, 554}},
      {Lattice(kScrolling, 2, 2, 0, {1456, 1100}), 4, 0, {720, 480}, {4, -1}},  // below the client
      {Lattice(kPage, 4, 4, 0, {1456, 0}), 0, 0, {0, 0}, {-1, -1}},
      {Lattice(kPage, 0, 4, 0, exact), 0, 0, {0, 0}, {-1, -1}},
      {Lattice(kPage, 4, 4, 0, {10, 10}), 0, 0, {0, 0}, {-7, -7}},  // never a negative size
  };
  // Scrolling 2x2 on 1456x1100: a 728x488 pitch makes the grid 976 high, so row 0 is at (1100 -
  // 976) / 2 + 4 = 66 and row 1 at 66 + 488 = 554.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.lattice.type << " " << c.lattice.cols << "x" << c.lattice.rows
                                    << " top " << c.lattice.top << " client " << c.lattice.client.width() << "x"
                                    << c.lattice.client.height() << " cell " << c.cell);
    EXPECT_EQ(c.lattice.ScreenSize(), c.size);
    EXPECT_EQ(c.lattice.ScreenPos(c.cell, c.any), c.pos);
  }
}

TEST(PlayerGeometry, HitTestsUseTheVisibleCells) {
  const QV_sLattice page = Lattice(kPage, 4, 4, 0, {1456, 976});
  EXPECT_EQ(page.CellAt({10, 10}), 0);
  // Cell 0 ends at 4 + 356 = 360 and cell 1 starts at 368.
  EXPECT_EQ(page.CellAt({364, 10}), -1) << "the gap between cells";
  EXPECT_EQ(page.CellAt({370, 250}), 5);
  EXPECT_EQ(Lattice(kPage, 4, 4, 1, {1456, 976}).CellAt({10, 10}), 4) << "numbered from the list's top";
}

TEST(PlayerGeometry, CountsAndScrollStrip) {
  // An entry of -1 is empty; the area is one past the last filled entry, so a lone 6 at index 20
  // gives 21 despite the gap, and null gives -1.
  std::vector<int> order(QV_sLattice::kCells, -1);
  EXPECT_EQ(PlayerMaxArea(nullptr), -1);
  EXPECT_EQ(PlayerMaxArea(order.data()), 0);
  for (int i = 0; i < 6; ++i) order[i] = i;
  EXPECT_EQ(PlayerMaxArea(order.data()), 6);
  order[20] = 6;
  EXPECT_EQ(PlayerMaxArea(order.data()), 21);

  struct Case {
    QV_sLattice lattice;
    int maxArea;
    int limit;
    int maxTop;
    int slStart;
    int slEnd;
  };
  // LimitCount is the whole page for a page lattice and the area rounded up to whole rows when
  // scrolling, 21 on 2 columns giving 22; MaxTop is rows needed less rows shown, at least 0, so 21
  // on 4 columns needs 6 rows and 6 - 4 = 2.
  const Case cases[] = {
      {Lattice(kPage, 4, 4, 0, {1456, 976}), 6, 16, 0, 0, 0},  // fits one page
      {Lattice(kPage, 4, 4, 1, {1456, 976}), 21, 16, 2, 195, 743},
      {Lattice(kScrolling, 2, 2, 0, {1456, 1100}), 21, 22, 9, 0, 209},
      {Lattice(kPage, 4, 1, 1, {1456, 488}), 10, 4, 2, 162, 162},  // one row: whole rows rounded up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.lattice.type << " max area " << c.maxArea);
    EXPECT_EQ(c.lattice.LimitCount(c.maxArea), c.limit);
    EXPECT_EQ(c.lattice.MaxTop(c.maxArea), c.maxTop);
    EXPECT_EQ(c.lattice.SlStart(c.maxArea), c.slStart);
    EXPECT_EQ(c.lattice.SlEnd(c.maxArea), c.slEnd);
  }
}

TEST(PlayerGeometry, MenusByGroupAndPlacement) {
  using namespace player_menu;
  using P = Placement;
  struct Case {
    int picked;
    P placement;
    std::vector<int> shown;
  };
  // A group of 2 in a cell adds Swap Windows, a floating group of 4 adds Show Maximized, other
  // groups get only Clear Group, and with nothing picked placement alone decides.
  const Case cases[] = {
      {2, P::kInCell, {kCmdClearGroup, 0, kCmdSwapWindows}},
      {4, P::kFloating, {kCmdClearGroup, 0, kCmdShowMaximized}},
      {1, P::kInCell, {kCmdClearGroup}},
      {3, P::kMaximized, {kCmdClearGroup}},
      {0, P::kInCell, {kCmdShowDialog, kCmdShowMaximized}},
      {0, P::kMaximized, {kCmdReturnViewer}},
      {0, P::kFloating, {kCmdReturnViewer, 0, kCmdShowMaximized}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picked << " picked, placement " << int(c.placement));
    EXPECT_EQ(site_menu::Commands(PlayerMenu(c.picked, c.placement)), c.shown);
    // GridMenu takes no placement, so it is checked only where a group is picked, against the same
    // list.
    if (c.picked > 0) {
      EXPECT_EQ(site_menu::Commands(GridMenu(c.picked)), c.shown);
    }
  }
}

TEST(PlayerGeometry, NameTagStaysInsideTheMainWindow) {
  const QRect main(100, 50, 800, 600);
  struct Case {
    QPoint pointer;
    int widest;
    QRect tag;
  };
  // The tag is widest + 20 wide, 150 high and 45 above the pointer: centred at 500 - 110 = 390, or
  // kept at 100 + 10 = 110 or 900 - 10 - 220 = 670 near the main window's edges.
  const Case cases[] = {
      {{500, 300}, 200, {390, 255, 220, 150}},  // centred above the pointer
      {{150, 300}, 200, {110, 255, 220, 150}},  // 10 pixels inside the left edge
      {{880, 300}, 200, {670, 255, 220, 150}},  // 10 pixels inside the right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer.x());
    EXPECT_EQ(QV_cNewCaption::NameTagRect(c.pointer, c.widest, main), c.tag);
  }
}

TEST(PlayerGeometry, GroupTagMovesOnlyWhenItsPlaceChanges) {
  QWidget host;
  host.resize(200, 200);
  host.show();
  QV_cGroupTag tag(&host);
  // Each offset is added to its coordinate, 10 + 5 and 20 + 5, at a fixed 20x20.
  tag.Place(10, 20, 5, 5);
  EXPECT_EQ(tag.geometry(), QRect(15, 25, 20, 20));
  EXPECT_TRUE(tag.isVisible());
  tag.move(0, 0);
  tag.Place(10, 20, 5, 5);
  EXPECT_EQ(tag.pos(), QPoint(0, 0)) << "placed twice at one point: not moved again";
  tag.Place(-1, 20, 30, 0);
  EXPECT_FALSE(tag.isVisible()) << "its cell is off screen";
}

// The grid itself: Ctrl held, clicks pick up to four cells, numbered by tags;
// a fifth drops the oldest; a click outside every cell lets the group go.
TEST(PlayerGrid, CtrlClicksPickAGroupOfFour) {
  qputenv("KARV_HOME", QByteArray(KARV_PROGRAM_DIR));  // the no-signal picture
  // The group lives in the user database, shared between tests, so it starts empty.
  QV_cUserDB::SetArrRemoveAll();
  QV_cPlayerBG grid;
  grid.resize(1456, 976);
  grid.show();
  const QSize cell = grid.GetScreenSize();
  const auto centre = [&](int n) { return grid.GetScreenPos(n) + QPoint(cell.width() / 2, cell.height() / 2); };

  QTest::keyPress(&grid, Qt::Key_Control);
  // Five picks: the first, cell 2, is dropped, leaving 5, 7, 9 and 11 in click order.
  for (int n : {2, 5, 7, 9, 11}) QTest::mouseClick(&grid, Qt::LeftButton, Qt::ControlModifier, centre(n));
  ASSERT_EQ(QV_cUserDB::GetArrCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(QV_cUserDB::GetArrValue(i), (std::vector<int>{5, 7, 9, 11})[i]);
    EXPECT_EQ(grid.Tag(i)->GetCell(), QV_cUserDB::GetArrValue(i));
    EXPECT_TRUE(grid.Tag(i)->isVisible());
    const QPoint at = grid.GetScreenPos(grid.Tag(i)->GetCell());
    EXPECT_EQ(grid.Tag(i)->pos(), at + QPoint(cell.width() + 3 - 25, 5)) << "near the cell's top right corner";
  }
  QTest::keyRelease(&grid, Qt::Key_Control);
  SaveShot(grid.grab().toImage().scaled(728, 488), "player_grid_group_of_four");

  QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(2, 2));  // outside every cell
  // A click without Ctrl outside every cell empties the group and hides its first tag.
  EXPECT_EQ(QV_cUserDB::GetArrCount(), 0);
  EXPECT_FALSE(grid.Tag(0)->isVisible());
  qunsetenv("KARV_HOME");
}

}  // namespace
