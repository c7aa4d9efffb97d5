#pragma once
// Where the side panel puts its children for a client of w x h pixels: the
// selection header and the tab strip at the top, the page area down to two
// thirds of the height, the splitter bar there and the comment list below
// it. The tree starts 25 pixels lower than the other pages, leaving room for
// the map check box and its label.
#include <QRect>

struct QV_sPanelLayout {
  QRect splitter;          // the splitter bar
  int dragLow = 0;         // how far the splitter's centre may be dragged
  int dragHigh = 0;
  int splitY = 0;          // two thirds of the height: the splitter's drag root
  QRect header;
  QRect tabs;
  QRect pages;             // the live and search pages
  QRect tree;              // the DVR tree
  QRect comments;          // the comment list
};

QV_sPanelLayout LayoutPanel(int w, int h);

// The tree 25 pixels below the page area's top; the comment list from 10
// pixels below the page area to 6 pixels above the client's bottom.
QRect TreeRectIn(const QRect& pages);
QRect CommentRectBelow(const QRect& pages, int clientHeight);
