// The screen-division picker: which cell a point chooses, the highlighted
// block, and the choice broadcast by a click.
#include <QTest>

#include "QV_cLattice.h"
#include "color_ref.h"
#include "panel_fixture.h"
#include "pump.h"
#include "shots.h"

namespace {

using lattice_grid::Choice;

QPoint CellCentre(int column, int row) { return {21 * column + 20, 111 + 20 * row}; }

TEST(LatticeGridTest, HitTest) {
  const Choice start{2, 5, 6};
  const struct {
    QPoint at;
    Choice expected;
  } table[] = {
      {CellCentre(3, 2), {2, 2, 3}},
      {CellCentre(7, 7), {2, 7, 7}},    // the largest block
      {{11, 102}, {2, 0, 0}},           // just inside the first cell
      {{31, 111}, {2, 0, 0}},           // the right edge of the first cell
      {{52, 121}, {2, 0, 1}},           // the bottom right of the second
      {{20, 60}, {0, 5, 0}},            // the "Auto Rows" row: no choice, its column
      {{10, 111}, {0, 5, 6}},           // left of the lattice: nothing matches
      {{20, 101}, {0, 5, 6}},
      {{20, 80}, {0, 5, 6}},            // between the rows
      {{190, 111}, {0, 5, 6}},
  };
  for (const auto& row : table) {
    const Choice got = lattice_grid::HitTest(row.at, start);
    EXPECT_EQ(got.choice, row.expected.choice) << row.at.x() << "," << row.at.y();
    EXPECT_EQ(got.row, row.expected.row) << row.at.x() << "," << row.at.y();
    EXPECT_EQ(got.column, row.expected.column) << row.at.x() << "," << row.at.y();
  }
}

class LatticeTest : public PanelTest {};

TEST_F(LatticeTest, HoverHighlightsAndAClickChooses) {
  BusProbe bus;
  QPoint chosen;
  bus.onMessage = [&](UINT msg, WPARAM, LPARAM l) {
    if (msg == UM_SET_LAYOUT) chosen = *FromParam<const QPoint>(l);
  };
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  QV_cLattice lattice(&owner);
  lattice.Init();
  lattice.ShowAt(&owner, QRect(240, 39, QV_cLattice::kWidth, QV_cLattice::kHeight));
  ASSERT_TRUE(PumpUntil([&] { return lattice.isVisible(); }));
  EXPECT_EQ(lattice.pos(), owner.mapToGlobal(QPoint(240, 39)));

  const QColor highlight = ToQColor(RGB(49, 106, 197)), white(Qt::white);
  QTest::mouseMove(&lattice, CellCentre(3, 2));
  const QImage shot = lattice.grab().toImage();
  EXPECT_EQ(shot.pixelColor(CellCentre(0, 0)), highlight);
  EXPECT_EQ(shot.pixelColor(CellCentre(3, 2)), highlight);
  EXPECT_EQ(shot.pixelColor(CellCentre(4, 2)), white) << "four columns";
  EXPECT_EQ(shot.pixelColor(CellCentre(3, 3)), white) << "three rows";
  SaveShot(shot, "screen_division");
  QTest::mouseClick(&lattice, Qt::LeftButton, {}, CellCentre(3, 2));
  EXPECT_FALSE(lattice.isVisible());
  ASSERT_EQ(bus.Count(UM_SET_LAYOUT), 1);
  EXPECT_EQ(bus.Of(UM_SET_LAYOUT)[0].w, 2u);
  EXPECT_EQ(chosen, QPoint(4, 3)) << "{columns, rows}";

  // The "Auto Rows" row and the gaps choose nothing: a click only closes it.
  for (QPoint nothing : {QPoint(20, 60), QPoint(20, 80)}) {
    lattice.Init();
    lattice.ShowAt(&owner, QRect(240, 39, QV_cLattice::kWidth, QV_cLattice::kHeight));
    QTest::mouseMove(&lattice, CellCentre(1, 1));
    QTest::mouseMove(&lattice, nothing);
    EXPECT_EQ(lattice.grab().toImage().pixelColor(CellCentre(0, 0)), white);
    QTest::mouseClick(&lattice, Qt::LeftButton, {}, nothing);
    EXPECT_FALSE(lattice.isVisible());
  }
  EXPECT_EQ(bus.Count(UM_SET_LAYOUT), 1);

  // Enter and Escape leave it open.
  lattice.ShowAt(&owner, QRect(240, 39, QV_cLattice::kWidth, QV_cLattice::kHeight));
  QTest::keyClick(&lattice, Qt::Key_Escape);
  QTest::keyClick(&lattice, Qt::Key_Return);
  EXPECT_TRUE(lattice.isVisible());
  QTest::mouseMove(&lattice, CellCentre(7, 7));
  QTest::mouseClick(&lattice, Qt::LeftButton, {}, CellCentre(7, 7));
  EXPECT_EQ(chosen, QPoint(8, 8));
}

}  // namespace
