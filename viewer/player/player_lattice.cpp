/*
 * Computes where the channel grid's cells go from a column and row count, a first visible row and
 * a client size. ScreenSize scales the 728 : 488 shape to fit, and Pitch adds the gap. ScreenPos,
 * CellAt and the scroll strip values are all built from these.
 */
#include "player/player_lattice.h"

#include <algorithm>
#include <cmath>

#include <QRect>

namespace {

// Rounds toward positive infinity for either sign, since C++ division truncates toward zero:
// CeilDiv(7, 4) is 2 and CeilDiv(-7, 4) is -1.
int CeilDiv(int a, int b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

}  // namespace

QSize QV_sLattice::ScreenSize() const {
  if (cols <= 0 || rows <= 0 || client.width() <= 0 || client.height() <= 0) return {0, 0};
  // Scales by whichever axis is tighter; a 2920 x 1952 client with 4 x 4 cells gives s = 1 and a
  // 720 x 480 cell once the gap is taken off.
  const double s = std::min(double(client.width()) / (cols * kCellWidth), double(client.height()) / (rows * kCellHeight));
  return {std::max(int(std::floor(s * kCellWidth)) - kGap, 0), std::max(int(std::floor(s * kCellHeight)) - kGap, 0)};
}

int QV_sLattice::LeftMargin() const { return (client.width() - cols * Pitch().width()) / 2; }

QPoint QV_sLattice::ScreenPos(int n, int any) const {
  const QPoint off(-1, -1);
  if (cols <= 0 || rows <= 0 || client.height() <= 0 || n < 0) return off;
  const int firstCell = top * cols;
  if (!any && n < firstCell) return off;
  const QSize pitch = Pitch();
  const int row = (n - firstCell) / cols;
  const int x = LeftMargin() + (n % cols) * pitch.width() + kGap / 2;
  if (type == kScrolling) {
    // Centres the rows by the leftover height; a cell whose y plus that margin passes the client
    // bottom gets y = -1.
    const int margin = (client.height() % (rows * pitch.height())) / 2;
    const int y = row * pitch.height() + margin + kGap / 2;
    return {x, y + margin > client.height() ? -1 : y};
  }
  if (n >= firstCell + rows * cols) return off;
  return {x, row * pitch.height() + (client.height() - rows * pitch.height()) / 2 + kGap / 2};
}

int QV_sLattice::CellAt(const QPoint& pt) const {
  if (cols <= 0 || rows <= 0) return -1;
  const QSize size = ScreenSize();
  const int first = top * cols;
  // Tests the visible cells' rectangles in order, so the lowest numbered hit wins.
  for (int n = first; n < first + rows * cols && n < kCells; ++n) {
    const QPoint at = ScreenPos(n);
    if (at.x() < 0 || at.y() < 0) continue;
    if (QRect(at, size).contains(pt)) return n;
  }
  return -1;
}

int QV_sLattice::ShownCount() const {
  if (type == kPage) return rows * cols;
  const int pitchHeight = Pitch().height();
  // Only whole rows count: the number of full pitch rows in the client height, times cols.
  return pitchHeight > 0 ? client.height() / pitchHeight * cols : 0;
}

int QV_sLattice::LimitCount(int maxArea) const {
  if (type == kPage) return rows * cols;
  if (cols <= 0) return 0;
  // Rounds the extent up to whole rows, with at least one row: maxArea 10 with 4 columns gives 12.
  return std::max(CeilDiv(maxArea, cols) * cols, cols);
}

int QV_sLattice::MaxTop(int maxArea) const {
  if (cols <= 0) return 0;
  const int limit = LimitCount(maxArea);
  int maxTop = 0;
  if (type == kScrolling) {
    const int pitchHeight = Pitch().height();
    maxTop = limit / cols - (pitchHeight > 0 ? client.height() / pitchHeight : 0);
  } else {
    maxTop = CeilDiv(maxArea - limit, cols);
  }
  return std::max(maxTop, 0);
}

int QV_sLattice::SlStart(int maxArea) const {
  if (cols <= 0 || maxArea <= 0) return 0;
  const int n = rows == 1 ? CeilDiv(maxArea, cols) : maxArea / cols;
  // Divides before multiplying, so each row step is a whole number of pixels.
  return n > 0 ? client.height() / n * top : 0;
}

bool QV_sLattice::FitsOnePage(int maxArea) const {
  const int shown = ShownCount();
  // A screen showing no cells counts as fitting, so SlEnd returns 0 instead of dividing by zero.
  return shown <= 0 || double(maxArea) / shown <= 1.0;
}

int QV_sLattice::SlEnd(int maxArea) const {
  if (FitsOnePage(maxArea)) return 0;
  const double x = double(maxArea) / ShownCount();
  return int(client.height() / (rows == 1 ? std::ceil(x) : x));
}

int PlayerMaxArea(const int* order) {
  if (!order) return -1;
  // Scans down from the last entry, so the first player found is the highest one.
  for (int n = QV_sLattice::kCells - 1; n >= 0; --n)
    if (order[n] >= 0) return n + 1;
  return 0;
}
