// The panel scroller's stepping and the panel library's classes that
// nothing creates.
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "QV_cMenuBar.h"
#include "panel_fixture.h"
#include "slider_step.h"

namespace {

TEST(SliderStepTest, AClickMovesTheGridByOneRow) {
  const struct {
    int y, top, maxTop;
    slider_step::Step expected;
  } table[] = {
      {50, 2, 5, {1, false, 2}},   // on the thumb (40..60)
      {40, 2, 5, {0, false, 2}},   // exactly on an edge
      {60, 2, 5, {0, false, 2}},
      {10, 2, 5, {0, true, 1}},    // above: one row up
      {90, 2, 5, {0, true, 3}},    // below: one row down
      {10, 0, 5, {0, false, 0}},   // already at the first row
      {90, 5, 5, {0, false, 5}},   // already at the last
      {90, 0, 0, {0, false, 0}},   // every row fits
  };
  for (const auto& row : table) {
    const auto step = slider_step::StepAt(row.y, 40, 60, row.top, row.maxTop);
    EXPECT_EQ(step.result, row.expected.result) << row.y << " " << row.top;
    EXPECT_EQ(step.moved, row.expected.moved) << row.y << " " << row.top;
    EXPECT_EQ(step.top, row.expected.top) << row.y << " " << row.top;
  }
}

TEST(UnusedPanelsTest, MenuBarIsAPlainDialog) {
  QWidget parent;
  QV_cMenuBar bar(&parent);
  bar.show();
  EXPECT_TRUE(bar.isVisible());
  EXPECT_FALSE(bar.OkButton()->isVisible());
  EXPECT_FALSE(bar.CancelButton()->isVisible());
  QTest::keyClick(&bar, Qt::Key_Return);
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(bar.result(), QDialog::Accepted);
}

}  // namespace
