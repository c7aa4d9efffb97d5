/*
 * Pure arithmetic on the client size, the grid's columns x rows, the window count and the scroll
 * row. It gives the cell size, the cell origins, the rows beyond the first page, the paging limits
 * and where the scroll strip's parts go.
 */
#include "grid_layout.h"

#include <algorithm>

namespace grid_layout {

bool IsValidGrid(QSize grid) {
  return grid.width() >= 1 && grid.width() <= kMaxDivision && grid.height() >= 1 && grid.height() <= kMaxDivision;
}

QSize CellSize(QSize client, QSize grid) {
  if (!IsValidGrid(grid)) return {0, 0};
  // Width left of the strip per column and height per row; taking the smaller ratio to 720 or 480
  // keeps the 3:2 shape. Client 1000 x 600 on a 2 x 2 grid: a = 480, b = 300, scale 0.625, cell
  // 450 x 300.
  const int a = (client.width() - kStripWidth) / grid.width();
  const int b = client.height() / grid.height();
  if (a <= 0 || b <= 0) return {0, 0};
  const double scale = std::min(a / double(kCellAspectWidth), b / double(kCellAspectHeight));
  return QSize(int(scale * kCellAspectWidth), int(scale * kCellAspectHeight));
}

QPoint CellPosition(int k, QSize client, QSize grid, QSize cell) {
  const int column = k % grid.width();
  const int row = k / grid.width();
  // Centres the cells in the width left of the strip, then shifts them 2 pixels right; k counts
  // visible cells row by row.
  const int left = (client.width() - cell.width() * grid.width() - kStripWidth) / 2 + 2;
  const int top = (client.height() - grid.height() * cell.height()) / 2;
  return QPoint(column * cell.width() + left, row * cell.height() + top);
}

int HiddenRows(int windows, QSize grid) {
  if (!IsValidGrid(grid)) return 0;
  const int beyond = windows - grid.width() * grid.height();
  if (beyond <= 0) return 0;
  // Rounds up: 10 windows on 3 x 2 leave 4 beyond the page, and (4 + 2) / 3 = 2 hidden rows.
  return (beyond + grid.width() - 1) / grid.width();
}

bool CanPageDown(int firstRow, int windows, QSize grid) {
  // firstRow 1 on 3 x 2 with 10 windows gives 3 < 4, so one more step down is possible.
  return IsValidGrid(grid) && firstRow * grid.width() < windows - grid.width() * grid.height();
}

bool CanPageUp(int firstRow) { return firstRow - 1 >= 0; }

int FirstRowAfterRemoval(int firstRow, int lastRemoved, int windowsLeft, QSize grid) {
  const int limit = firstRow * grid.width() + grid.width();
  // limit is the list index just past the first visible row.
  if (lastRemoved < limit) return 0;
  return std::min(firstRow, HiddenRows(windowsLeft, grid));
}

int FirstRowShowing(int firstRow, int index, int windows, QSize grid) {
  if (!IsValidGrid(grid)) return firstRow;
  const int row = index / grid.width();
  if (row >= firstRow && row < firstRow + grid.height()) return firstRow;
  return std::min(row, HiddenRows(windows, grid));
}

Strip StripGeometry(QSize client, int firstRow, int windows, QSize grid) {
  Strip strip;
  const int w = client.width();
  const int h = client.height();
  strip.hiddenRows = HiddenRows(windows, grid);
  if (h < kStripMinHeight || strip.hiddenRows <= 0) return strip;
  strip.shown = true;
  const int x0 = w - 40;
  // The thumb moves step pixels per scrolled row. Height 530 with 4 hidden rows gives step 100, so
  // firstRow 2 puts p at 263.
  const int step = (h - 130) / strip.hiddenRows;
  const int p = 63 + firstRow * step;
  strip.track = QRect(x0 + 19, 60, 8, h - 120);
  strip.thumb = QPoint(x0 + 5, p - 25);
  strip.firstText = QPoint(x0 + 15, p - 15);
  strip.totalText = QPoint(x0 + 15, p + 10);
  strip.lineFrom = QPoint(x0 + 29, p + 2);
  strip.lineTo = QPoint(x0 + 13, p + 9);
  return strip;
}

}  // namespace grid_layout
