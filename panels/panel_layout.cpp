#include "panel_layout.h"

namespace {

constexpr int kHeaderHeight = 78;
constexpr int kTabsTop = 80;
constexpr int kTabsHeight = 22;
constexpr int kPagesTop = 103;
constexpr int kMapRow = 25;       // above the tree: the map box and its label
constexpr int kCommentGap = 10;   // between the pages and the comment list
constexpr int kBottomMargin = 6;

}  // namespace

QRect TreeRectIn(const QRect& pages) { return pages.adjusted(0, kMapRow, 0, 0); }

QRect CommentRectBelow(const QRect& pages, int clientHeight) {
  const int top = pages.y() + pages.height() + kCommentGap;
  return QRect(pages.x(), top, pages.width(), clientHeight - kBottomMargin - top);
}

QV_sPanelLayout LayoutPanel(int w, int h) {
  QV_sPanelLayout layout;
  layout.splitY = h * 2 / 3;
  layout.splitter = QRect(0, layout.splitY - 3, w, 5);
  // SetDragRange(splitY - 2, h - splitY - 5, splitY): from y 2 to y h - 5.
  layout.dragLow = 2;
  layout.dragHigh = h - 5;
  layout.header = QRect(1, 1, w - 2, kHeaderHeight);
  layout.tabs = QRect(0, kTabsTop, w, kTabsHeight);
  layout.pages = QRect(2, kPagesTop, w - 4, layout.splitY - 108);
  layout.tree = TreeRectIn(layout.pages);
  layout.comments = CommentRectBelow(layout.pages, h);
  return layout;
}
