// The tree's rows and scroll strip without a window: which item a row shows,
// the open flags, and the thumb arithmetic.
#include <gtest/gtest.h>

#include "tree_rows.h"

namespace {

// The location group, A with two DVRs, B with one.
const std::vector<int> kCounts = {0, 2, 1};

std::vector<QV_sTreeItem> Rows(const TreeRows& rows, const std::vector<int>& counts) {
  std::vector<QV_sTreeItem> items;
  QV_sTreeItem item;
  for (int r = 0; rows.RowToItem(counts, r, &item); ++r) items.push_back(item);
  return items;
}

TEST(TreeRowsTest, RowsFollowTheOpenGroups) {
  TreeRows rows;  // group 1 (A) starts open
  EXPECT_EQ(Rows(rows, kCounts), (std::vector<QV_sTreeItem>{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {2, -1}}));
  EXPECT_EQ(rows.RowCount(kCounts), 5);
  QV_sTreeItem past{7, 7};
  EXPECT_FALSE(rows.RowToItem(kCounts, 5, &past));
  EXPECT_EQ(past, (QV_sTreeItem{7, 7})) << "untouched past the last row";

  rows.SetOpen(2, true);
  QV_sTreeItem item;
  ASSERT_TRUE(rows.RowToItem(kCounts, 5, &item));
  EXPECT_EQ(item, (QV_sTreeItem{2, 0}));
  for (int r = 0; r < rows.RowCount(kCounts); ++r) {
    ASSERT_TRUE(rows.RowToItem(kCounts, r, &item));
    EXPECT_EQ(rows.ItemToRow(kCounts, item), r);
  }
  rows.SetOpen(1, false);
  EXPECT_EQ(rows.ItemToRow(kCounts, {1, 1}), -1) << "a closed group's DVRs have no row";
  EXPECT_EQ(rows.ItemToRow(kCounts, {2, 0}), 3);
}

TEST(TreeRowsTest, LocationGroupNeverOpensAndFlagsAreBounded) {
  TreeRows rows;
  rows.SetOpen(0, true);
  rows.Toggle(0);
  EXPECT_FALSE(rows.IsOpen(0));
  EXPECT_EQ(rows.RowCount({3, 0}), 2) << "the location group's DVRs take no rows";
  for (int group : {-1, TreeRows::kMaxGroups, TreeRows::kMaxGroups + 5}) {
    rows.SetOpen(group, true);
    EXPECT_FALSE(rows.IsOpen(group)) << group;
  }
  rows.SetOpen(TreeRows::kMaxGroups - 1, true);
  EXPECT_TRUE(rows.IsOpen(TreeRows::kMaxGroups - 1));
}

// Groups keep their open flags by name when groups come and go around them.
TEST(TreeRowsTest, OpenFlagsFollowTheirGroupsThroughChanges) {
  TreeRows rows;  // A open
  rows.SetOpen(3, true);  // C open, B closed
  rows.Regroup({"Location", "A", "B", "C"}, {"Location", "B", "c"});  // A deleted; names ignore case
  EXPECT_FALSE(rows.IsOpen(1)) << "B";
  EXPECT_TRUE(rows.IsOpen(2)) << "C";
  EXPECT_FALSE(rows.IsOpen(3)) << "no group there any more";
  rows.Regroup({"Location", "B", "c"}, {"Location", "B", "c", "D"});
  EXPECT_FALSE(rows.IsOpen(3)) << "a group made later starts closed";

  TreeRows fresh;
  fresh.Regroup({"Location"}, {"Location", "First"});
  EXPECT_TRUE(fresh.IsOpen(1)) << "the first group of a tree that started without one";
}

TEST(TreeRowsTest, ThumbArithmetic) {
  // 25 rows in 200 pixels: 10 rows fit, the first row goes up to 15, the
  // thumb is 80 pixels long; at the end it starts 120 pixels down.
  const QV_sScrollThumb start = ComputeThumb(25, 200, 0);
  EXPECT_TRUE(start.shown);
  EXPECT_EQ(start.maxTop, 15);
  EXPECT_DOUBLE_EQ(start.l, 80.0);
  const QV_sScrollThumb end = ComputeThumb(25, 200, 99);
  EXPECT_EQ(end.top, 15);
  EXPECT_DOUBLE_EQ(end.t, 120.0);
  EXPECT_EQ(end.Begin(), 121);
  EXPECT_EQ(end.End(), 199);

  for (const auto& [rows, height] : {std::pair{10, 200}, std::pair{3, 200}, std::pair{25, 0}}) {
    const QV_sScrollThumb none = ComputeThumb(rows, height, 4);
    EXPECT_FALSE(none.shown) << rows << " rows in " << height;
    EXPECT_EQ(none.top, 0);
    EXPECT_EQ(none.maxTop, 0);
  }
}

TEST(TreeRowsTest, StripClicksAndThumbDrag) {
  // 25 rows in 200 pixels at first row 5: the thumb covers pixels 41..119.
  struct Case {
    int y;
    bool press;
    QV_eStripClick expected;
  } cases[] = {
      {0, true, QV_eStripClick::None},         {20, true, QV_eStripClick::LineUp},
      {80, true, QV_eStripClick::StartDrag},   {80, false, QV_eStripClick::None},
      {150, false, QV_eStripClick::LineDown},  {199, true, QV_eStripClick::LineDown},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyStripClick(25, 200, 5, c.y, c.press), c.expected) << c.y;
  EXPECT_EQ(ClassifyStripClick(10, 200, 0, 50, true), QV_eStripClick::None) << "all rows fit";

  EXPECT_EQ(TopAfterDrag(5, 80, 125, 15), 7);
  EXPECT_EQ(TopAfterDrag(5, 80, 79, 15), 5) << "less than a row";
  EXPECT_EQ(TopAfterDrag(5, 80, 500, 15), 15);
  EXPECT_EQ(TopAfterDrag(5, 80, -400, 15), 0);
}

}  // namespace
