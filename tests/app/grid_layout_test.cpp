// The grid's numbers: cell sizes and places for given client sizes and
// divisions, paging, the first row after removals, the scroll strip, and the
// numbering of the Ctrl+click group.
#include <gtest/gtest.h>

#include <cstdint>

#include "ctrl_group.h"
#include "grid_layout.h"

namespace {

using namespace grid_layout;

TEST(GridLayout, CellsKeepTheAspectAndCentreLeftOfTheStrip) {
  struct Case {
    QSize client, grid, cell;
    QPoint first, sixth;  // cells 0 and 5
  } cases[] = {
      // Width-bound: the strip's 39 pixels are never used for cells.
      {{759, 480}, {4, 4}, {180, 120}, {2, 0}, {182, 120}},
      {{759, 600}, {4, 4}, {180, 120}, {2, 60}, {182, 180}},
      // Height-bound: the spare width is split either side.
      {{1239, 720}, {3, 3}, {360, 240}, {62, 0}, {782, 240}},
      {{399, 600}, {1, 1}, {360, 240}, {2, 180}, {2, 1380}},
      {{1000, 600}, {2, 2}, {450, 300}, {32, 0}, {482, 600}},
      {{759, 480}, {8, 8}, {90, 60}, {2, 0}, {452, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.client.width() << "x" << c.client.height() << " in " << c.grid.width()
                                    << "x" << c.grid.height());
    const QSize cell = CellSize(c.client, c.grid);
    EXPECT_EQ(cell, c.cell);
    EXPECT_EQ(CellPosition(0, c.client, c.grid, cell), c.first);
    EXPECT_EQ(CellPosition(5, c.client, c.grid, cell), c.sixth);
  }
}

TEST(GridLayout, NoCellsForAnUnusableGridOrClient) {
  EXPECT_TRUE(CellSize({800, 600}, {0, 4}).isEmpty());
  EXPECT_TRUE(CellSize({800, 600}, {4, 0}).isEmpty());
  EXPECT_TRUE(CellSize({800, 600}, {9, 4}).isEmpty());
  EXPECT_TRUE(CellSize({39, 600}, {1, 1}).isEmpty());  // nothing left of the strip
  const QSize narrow = CellSize({20, 600}, {1, 1});
  EXPECT_TRUE(narrow.isEmpty());
  EXPECT_GE(narrow.width(), 0);
  EXPECT_GE(narrow.height(), 0);
}

TEST(GridLayout, PagingByWholeRows) {
  const QSize grid(4, 4);
  EXPECT_EQ(HiddenRows(16, grid), 0);
  EXPECT_FALSE(CanPageDown(0, 16, grid));
  EXPECT_EQ(HiddenRows(17, grid), 1);
  EXPECT_TRUE(CanPageDown(0, 17, grid));
  EXPECT_FALSE(CanPageDown(1, 17, grid));
  EXPECT_EQ(HiddenRows(25, grid), 3);
  EXPECT_TRUE(CanPageDown(2, 25, grid));
  EXPECT_FALSE(CanPageUp(0));
  EXPECT_TRUE(CanPageUp(1));
}

TEST(GridLayout, FirstRowAfterRemovals) {
  struct Case {
    int firstRow, lastRemoved, left, expected;
  } cases[] = {
      {2, 5, 30, 0},    // removed above the page: back to the top
      {2, 11, 30, 0},   // removed in the first visible row: back to the top
      {2, 20, 30, 2},   // removed below: the page stays
      {3, 40, 20, 1},   // the page would be empty: as far down as rows remain
      {3, 40, 16, 0},   // everything fits on one page
      {0, 3, 0, 0},     // nothing left
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstRowAfterRemoval(c.firstRow, c.lastRemoved, c.left, {4, 4}), c.expected)
        << "first row " << c.firstRow << ", last removed " << c.lastRemoved << ", " << c.left << " left";
  }
}

TEST(GridLayout, FirstRowShowingAWindow) {
  struct Case {
    int firstRow, index, windows, expected;
  } cases[] = {
      {0, 16, 20, 1},   // below the page: paged down as far as rows remain
      {0, 20, 40, 5},   // far below: its row becomes the first
      {2, 9, 24, 2},    // on the page: the page stays
      {3, 4, 30, 1},    // above the page: back up to its row
      {0, 15, 16, 0},   // everything fits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstRowShowing(c.firstRow, c.index, c.windows, {4, 4}), c.expected)
        << "first row " << c.firstRow << ", window " << c.index << " of " << c.windows;
  }
}

TEST(GridLayout, ScrollStripOnlyWithHiddenRowsAndRoom) {
  EXPECT_FALSE(StripGeometry({759, 480}, 0, 16, {4, 4}).shown);
  EXPECT_FALSE(StripGeometry({759, 209}, 0, 17, {4, 4}).shown);
  const Strip strip = StripGeometry({759, 480}, 1, 17, {4, 4});
  ASSERT_TRUE(strip.shown);
  EXPECT_EQ(strip.hiddenRows, 1);
  // The thumb moves one step (client height - 130 over the hidden rows) per row.
  EXPECT_EQ(strip.thumb, QPoint(759 - 40 + 5, 63 + 350 - 25));
  EXPECT_EQ(strip.track.left(), 759 - 40 + 19);
}

// ---- Ctrl+click group ----------------------------------------------------------

QV_c264Wnd* W(int n) { return reinterpret_cast<QV_c264Wnd*>(std::uintptr_t(0x1000 + 16 * n)); }

using Notices = std::vector<CtrlGroup::Notice>;

TEST(CtrlGroupNumbers, JoinMoveToEndAndClear) {
  CtrlGroup group;
  EXPECT_EQ(group.Toggle(W(1)), (Notices{{W(1), 1}}));
  group.Toggle(W(2));
  group.Toggle(W(3));
  // A second Ctrl+click moves a member to the end; the ones after it move up.
  EXPECT_EQ(group.Toggle(W(2)), (Notices{{W(2), 3}, {W(3), 2}}));
  EXPECT_EQ(group.Members(), (std::vector<QV_c264Wnd*>{W(1), W(3), W(2)}));
  EXPECT_EQ(group.Clear(), (Notices{{W(1), 0}, {W(3), 0}, {W(2), 0}}));
  EXPECT_TRUE(group.Empty());
  EXPECT_TRUE(group.Toggle(nullptr).empty());
}

TEST(CtrlGroupNumbers, SeventeenthDropsTheOldest) {
  CtrlGroup group;
  for (int n = 1; n <= 16; ++n) group.Toggle(W(n));
  Notices expected;
  for (int j = 0; j < 16; ++j) expected.emplace_back(W(j + 1), j);  // the oldest gets 0
  expected.emplace_back(W(17), 16);
  EXPECT_EQ(group.Toggle(W(17)), expected);
  ASSERT_EQ(group.Members().size(), 16u);
  EXPECT_EQ(group.Members().front(), W(2));
  EXPECT_EQ(group.Members().back(), W(17));
}

}  // namespace
