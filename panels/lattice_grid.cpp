/*
 * Maps a point to a picker cell and gives each cell's rectangle, with columns on a 21-pixel pitch.
 */
#include "lattice_grid.h"

namespace lattice_grid {

namespace {

bool InColumn(int x, int column) { return x > 21 * column + 10 && x < 21 * column + 32; }

}  // namespace

Choice HitTest(QPoint p, Choice previous) {
  for (int i = 0; i < kSize; ++i) {
    if (!InColumn(p.x(), i)) continue;
    // A point on the Auto Rows band gives choice 0 but records the column and keeps the previous
    // row.
    if (p.y() > 50 && p.y() < 70) return {0, previous.row, i};
    for (int j = 0; j < kSize; ++j) {
      if (p.y() > 101 + 20 * j && p.y() < 122 + 20 * j) return {2, j, i};
    }
  }
  previous.choice = 0;
  return previous;
}

QRect AutoRowCell(int column) { return QRect(21 * column + 10, 50, 20, 20); }

QRect LatticeCell(int column, int row) { return QRect(21 * column + 10, 101 + 20 * row, 20, 19); }

}  // namespace lattice_grid
