#pragma once
// The rows of the DVR tree and its scroll strip, without a window. Rows are
// the groups in group order, each followed by its DVRs while the group is
// open; every row is kRowHeight pixels. Group 0, the location group, never
// opens; open flags are kept for kMaxGroups groups, later ones stay closed.
//
// The strip (kStripWidth pixels on the right) shows a thumb when not every
// row fits: with T rows and V = height / kRowHeight whole rows visible, the
// largest first row is T - V and the thumb spans the visible share.
#include <QString>

#include <array>
#include <vector>

// {group, n} of a row: n is the DVR's position in its group, -1 for the group row.
struct QV_sTreeItem {
  int group = 0;
  int n = -1;
  bool operator==(const QV_sTreeItem&) const = default;
};

class TreeRows {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kStripWidth = 15;
  static constexpr int kMaxGroups = 260;

  TreeRows();  // group 1 open, every other group closed

  bool IsOpen(int group) const;
  void SetOpen(int group, bool open);  // nothing for group 0 or a group without a flag
  void Toggle(int group);
  // After a change of the address book, given the groups' names before and
  // after it: a group still there keeps its flag at its new index. Flags
  // past the last group are cleared, so a group added later starts closed
  // (but group 1 of a tree that started without it, which starts open).
  void Regroup(const std::vector<QString>& before, const std::vector<QString>& after);

  // counts[g] is the number of DVRs of group g.
  int RowCount(const std::vector<int>& counts) const;
  // The item of row into *item; false (item untouched) past the last row.
  bool RowToItem(const std::vector<int>& counts, int row, QV_sTreeItem* item) const;
  // The row of an item; -1 when it is not shown (a DVR of a closed group).
  int ItemToRow(const std::vector<int>& counts, const QV_sTreeItem& item) const;

 private:
  std::array<bool, kMaxGroups> open_{};
};

// The index of the group called name in names (compared as group names
// are, ignoring case); -1 when none is.
int FindGroup(const std::vector<QString>& names, const QString& name);

// The scroll thumb for rows rows in a client height pixels high, with
// topRow as the wanted first row.
struct QV_sScrollThumb {
  bool shown = false;
  int maxTop = 0;  // largest allowed first row
  int top = 0;     // first row, lowered to maxTop when above it
  double t = 0;    // thumb top in strip pixels
  double l = 0;    // thumb length
  int Begin() const { return int(t) + 1; }      // first pixel row of the thumb
  int End() const { return int(t + l) - 1; }    // one past its last pixel row
};
QV_sScrollThumb ComputeThumb(int rows, int height, int topRow);

enum class QV_eStripClick { None, LineUp, LineDown, StartDrag };
// A click at y in the strip: above the thumb scrolls a row up, below it a
// row down, a press strictly inside it starts a drag.
QV_eStripClick ClassifyStripClick(int rows, int height, int topRow, int y, bool press);

// First row after a thumb drag from startY to y (whole rows, clamped).
int TopAfterDrag(int top, int startY, int y, int maxTop);
