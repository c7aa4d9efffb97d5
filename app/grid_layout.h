#pragma once
// The geometry of the video grid, as plain functions the grid view and its
// tests share. The grid has C columns and R rows of cells with the 720:480
// aspect, centred in the client area left of a 39-pixel strip that holds the
// page buttons and the scroll position. It scrolls by whole rows: the first
// row is the number of rows scrolled past.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace grid_layout {

constexpr int kStripWidth = 39;      // right edge: page buttons and scroll strip
constexpr int kCellAspectWidth = 720;
constexpr int kCellAspectHeight = 480;
constexpr int kMaxDivision = 8;      // the screen-division picker offers 1..8 each way
constexpr int kStripMinHeight = 210; // below it the strip is not drawn

// A grid of columns x rows that the view can lay out: both 1..8.
bool IsValidGrid(QSize grid);

// Cell size for the client size; empty when the grid is invalid or the
// client leaves no room left of the strip (never negative).
QSize CellSize(QSize client, QSize grid);

// Top-left of the k-th visible cell (k from 0).
QPoint CellPosition(int k, QSize client, QSize grid, QSize cell);

// Rows below the first page that windows fill: (n - C*R) / C rounded up, 0
// when everything fits.
int HiddenRows(int windows, QSize grid);

// Whether a page step is possible from firstRow.
bool CanPageDown(int firstRow, int windows, QSize grid);
bool CanPageUp(int firstRow);

// The first row after windows were removed. lastRemoved is the list index of
// the last window removed: one in the first visible row or above returns to
// the top; otherwise the position stays, but never so far down that the page
// would hold fewer rows than it could (HiddenRows of what is left).
int FirstRowAfterRemoval(int firstRow, int lastRemoved, int windowsLeft, QSize grid);

// The first row that brings the window at index into view: firstRow when it
// is on the page already, otherwise its own row, but never so far down that
// the page would hold fewer rows than it could.
int FirstRowShowing(int firstRow, int index, int windows, QSize grid);

// The scroll strip: track, thumb (board picture) and the two row numbers.
struct Strip {
  bool shown = false;
  QRect track;        // rounded rectangle of the track
  QPoint thumb;       // top-left of the board picture
  QPoint firstText;   // "first row + 1"
  QPoint totalText;   // "hidden rows + 1"
  QPoint lineFrom, lineTo;
  int hiddenRows = 0;
};
Strip StripGeometry(QSize client, int firstRow, int windows, QSize grid);

}  // namespace grid_layout
