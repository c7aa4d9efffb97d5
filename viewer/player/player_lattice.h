#pragma once
// Geometry of the channel-grid player: cells of the 728 : 488 shape laid out
// in columns and rows inside the client area, centred, scrolled by whole
// rows, with the counts the scroll strip reads. Cells are numbered in list
// order from the top of the list; the first visible row decides which of
// them are on screen. Plain values, no window.
#include <QPoint>
#include <QSize>

struct QV_sLattice {
  enum Type { kScrolling = 1, kPage = 2 };
  static constexpr int kCellWidth = 728;   // shape of a video picture
  static constexpr int kCellHeight = 488;
  static constexpr int kGap = 8;           // between neighbouring cells
  static constexpr int kCells = 260;       // entries of the order table

  int type = kPage;
  int cols = 4;
  int rows = 4;
  int top = 0;  // first visible row
  QSize client;

  // Size of one cell (never negative).
  QSize ScreenSize() const;
  // Top left of cell n; (-1, -1) when it is off screen. With any not 0,
  // cells above the first visible row are placed as well.
  QPoint ScreenPos(int n, int any = 0) const;
  // The visible cell that contains pt, -1 for none.
  int CellAt(const QPoint& pt) const;
  // Number of cells a page shows, given the players' extent maxArea.
  int LimitCount(int maxArea) const;
  // The largest first row (never below 0).
  int MaxTop(int maxArea) const;
  // Scroll strip: where the thumb starts and its length, in pixels of the
  // client height. SlEnd returns 0 when everything fits on one page.
  int SlStart(int maxArea) const;
  int SlEnd(int maxArea) const;
  bool FitsOnePage(int maxArea) const;

 private:
  QSize Pitch() const { return ScreenSize() + QSize(kGap, kGap); }
  int LeftMargin() const;
  int ShownCount() const;  // cells on one screen
};

// One more than the highest cell that holds a player (order entry >= 0);
// -1 without an order table.
int PlayerMaxArea(const int* order);
