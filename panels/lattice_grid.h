#pragma once
// The cells of the screen-division picker: eight columns, an "Auto Rows"
// row that is shown but never chosen, and eight rows of the lattice proper.
// A hovered lattice cell chooses the block from the top-left cell to it.
#include <QPoint>
#include <QRect>

namespace lattice_grid {

inline constexpr int kSize = 8;  // columns and rows

struct Choice {
  int choice = 0;  // 0 no choice, 2 a block of the lattice
  int row = 0;     // of the hovered cell
  int column = 0;
};

// The choice under p, columns and rows tried in order (the first match
// wins); with no match only choice becomes 0.
Choice HitTest(QPoint p, Choice previous);

// Cells (right and bottom outside).
QRect AutoRowCell(int column);
QRect LatticeCell(int column, int row);

}  // namespace lattice_grid
