/*
 * TreeRows keeps the groups' open flags and maps between row numbers and {group, n} items by
 * walking the groups in order, one row per group plus its DVRs while it is open. ComputeThumb,
 * ClassifyStripClick and TopAfterDrag turn a row count into the strip's thumb and its response to
 * clicks and drags. Every call takes the caller's counts, which must match the groups the flags
 * describe; Regroup carries the flags across changes of the address book.
 */
#include "tree_rows.h"

#include <algorithm>

#include "site_text.h"

// Index 0 is never set, since IsOpen and SetOpen reject group 0.
TreeRows::TreeRows() { open_[1] = true; }

bool TreeRows::IsOpen(int group) const { return group > 0 && group < kMaxGroups && open_[std::size_t(group)]; }

void TreeRows::SetOpen(int group, bool open) {
  if (group > 0 && group < kMaxGroups) open_[std::size_t(group)] = open;
}

void TreeRows::Toggle(int group) { SetOpen(group, !IsOpen(group)); }

void TreeRows::Regroup(const std::vector<QString>& before, const std::vector<QString>& after) {
  // A copy is needed because flags are read at old indices while open_ is being rewritten.
  const TreeRows old = *this;
  open_.fill(false);
  for (int g = 0; g < int(after.size()); ++g) {
    // A group not found by name takes the old flag at its own index. For example, a new group at
    // index 1 inherits group 1's flag, which starts open.
    const int was = FindGroup(before, after[std::size_t(g)]);
    SetOpen(g, old.IsOpen(was >= 0 ? was : g));
  }
}

int FindGroup(const std::vector<QString>& names, const QString& name) {
  const auto it = std::find_if(names.begin(), names.end(),
                               [&](const QString& group) { return sitetext::SameGroupName(group, name); });
  return it != names.end() ? int(it - names.begin()) : -1;
}

int TreeRows::RowCount(const std::vector<int>& counts) const {
  int rows = 0;
  // With counts {2, 3} and only group 1 open: 1 + (1 + 3) = 5 rows.
  for (int g = 0; g < int(counts.size()); ++g) rows += 1 + (IsOpen(g) ? counts[std::size_t(g)] : 0);
  return rows;
}

bool TreeRows::RowToItem(const std::vector<int>& counts, int row, QV_sTreeItem* item) const {
  if (row < 0) return false;
  for (int g = 0; g < int(counts.size()); ++g) {
    if (row == 0) {
      *item = {g, -1};
      return true;
    }
    // Steps past the group's own row before checking its DVRs. With counts {2, 3} and group 1
    // open, row 2 is {1, 0}, row 4 is {1, 2}, and row 5 returns false.
    --row;
    const int shown = IsOpen(g) ? counts[std::size_t(g)] : 0;
    if (row < shown) {
      *item = {g, row};
      return true;
    }
    row -= shown;
  }
  return false;
}

int TreeRows::ItemToRow(const std::vector<int>& counts, const QV_sTreeItem& item) const {
  if (item.group < 0 || item.group >= int(counts.size())) return -1;
  int row = 0;
  for (int g = 0; g < item.group; ++g) row += 1 + (IsOpen(g) ? counts[std::size_t(g)] : 0);
  if (item.n < 0) return row;
  // A DVR of a closed group, or one with n past its group's count, has no row.
  if (!IsOpen(item.group) || item.n >= counts[std::size_t(item.group)]) return -1;
  return row + 1 + item.n;
}

QV_sScrollThumb ComputeThumb(int rows, int height, int topRow) {
  QV_sScrollThumb thumb;
  const int visible = height / TreeRows::kRowHeight;
  // No thumb when every row fits or the height is below 1; the thumb then keeps its defaults, with
  // shown false.
  if (rows <= visible || height < 1) return thumb;
  thumb.shown = true;
  thumb.maxTop = rows - visible;
  thumb.top = std::clamp(topRow, 0, thumb.maxTop);
  const double share = double(visible) / rows;
  // With rows 30 and height 200: visible is 10, maxTop 20 and share 1/3. topRow 5 gives t = 5 * 20
  // / 3 = 33.3 and l = 10 * 20 / 3 = 66.7, so Begin() is 34.
  thumb.t = thumb.top * TreeRows::kRowHeight * share;
  thumb.l = visible * TreeRows::kRowHeight * share;
  return thumb;
}

QV_eStripClick ClassifyStripClick(int rows, int height, int topRow, int y, bool press) {
  const QV_sScrollThumb thumb = ComputeThumb(rows, height, topRow);
  // Clicks at y 0 or above the strip's top are ignored.
  if (y < 1 || !thumb.shown) return QV_eStripClick::None;
  if (y < thumb.Begin()) return QV_eStripClick::LineUp;
  if (y > thumb.End()) return QV_eStripClick::LineDown;
  // A click exactly on Begin or End, or a release inside the thumb, does nothing.
  if (press && y > thumb.Begin() && y < thumb.End()) return QV_eStripClick::StartDrag;
  return QV_eStripClick::None;
}

int TopAfterDrag(int top, int startY, int y, int maxTop) {
  // Integer division truncates toward zero, one row per kRowHeight pixels whatever the thumb's
  // scale: 39 pixels down moves 1 row, and 39 pixels up moves 1 row up.
  return std::clamp(top + (y - startY) / TreeRows::kRowHeight, 0, maxTop);
}
