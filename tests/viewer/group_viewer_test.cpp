// The group viewer: the square grid it lays its windows out in, and that it
// stays open on Enter and Esc and hands every window back once, skipping an
// entry its owner cleared.
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "group/QV_cGroupViewer.h"
#include "QV_cUserDB.h"
#include "qv_messages.h"
#include "window/QV_c264Wnd.h"

namespace {

TEST(GroupViewerCells, SquareGridForTheCount) {
  const QSize client(1280, 1000);
  struct Case {
    int count, index;
    QRect cell;
  } cases[] = {
      {1, 0, {2, 2, 1276, 996}},
      {3, 0, {2, 2, 636, 496}},
      {3, 1, {642, 2, 636, 496}},
      {3, 2, {2, 502, 636, 496}},
      {5, 4, {428, 335, 422, 329}},   // 3 x 3
      {10, 9, {322, 502, 316, 246}},  // 4 x 4, six cells left empty
      {16, 15, {962, 752, 316, 246}},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupViewerCell(c.count, c.index, client), c.cell) << c.count << "/" << c.index;
  EXPECT_TRUE(GroupViewerCell(0, 0, client).isNull());
  EXPECT_TRUE(GroupViewerCell(17, 0, client).isNull());
}

// The grid view's part: owns the windows and takes them back.
struct Owner : QWidget, MessageWindow {
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == UM_RETURN_WINDOW) returned.push_back(FromParam<MessageWindow>(wParam));
    return 0;
  }
  std::vector<MessageWindow*> returned;
};

TEST(GroupViewer, ShowsTheWindowsAndHandsEachBackOnce) {
  Owner owner;
  std::vector<std::unique_ptr<QV_c264Wnd>> windows;
  QV_c264Wnd* cells[16] = {};
  for (int i = 0; i < 3; ++i) {
    windows.push_back(std::make_unique<QV_c264Wnd>(&owner));
    cells[i] = windows.back().get();
  }
  const int registered = QV_cUserDB::RegisteredCount();
  QV_cGroupViewer viewer(&owner);
  EXPECT_EQ(QV_cUserDB::RegisteredCount(), registered + 1);
  viewer.Init(cells, 3);
  viewer.show();
  viewer.resize(1280, 1000);
  viewer.SetEnvironment();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cells[i]->parentWidget(), &viewer);
    EXPECT_EQ(cells[i]->geometry(), GroupViewerCell(3, i, {1280, 1000}));
    EXPECT_TRUE(cells[i]->isVisible());
    EXPECT_TRUE(cells[i]->GetInGroup());
  }
  const QImage shot = viewer.grab().toImage();
  EXPECT_EQ(shot.pixelColor(960, 750), QColor(Qt::black)) << "the fourth cell stays black";

  QTest::keyClick(&viewer, Qt::Key_Escape);
  QTest::keyClick(&viewer, Qt::Key_Return);
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_TRUE(owner.returned.empty());

  // The owner removed window 1 meanwhile and cleared its entry.
  cells[1] = nullptr;
  QTest::mouseClick(&viewer, Qt::RightButton, Qt::NoModifier, QPoint(960, 750));
  auto* menu = viewer.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);  // "Return Viewer" only
  menu->actions()[0]->trigger();
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_EQ(owner.returned, (std::vector<MessageWindow*>{cells[0], cells[2]}));
  EXPECT_EQ(QV_cUserDB::RegisteredCount(), registered) << "left the bus";
}

TEST(GroupViewer, WindowsStillShownAreNotDeletedWithIt) {
  Owner owner;
  std::vector<std::unique_ptr<QV_c264Wnd>> windows;
  QV_c264Wnd* cells[3] = {};
  for (QV_c264Wnd*& cell : cells) {
    windows.push_back(std::make_unique<QV_c264Wnd>(&owner));
    cell = windows.back().get();
  }
  {
    QV_cGroupViewer viewer(&owner);
    viewer.Init(cells, 3);
    viewer.show();
    viewer.SetEnvironment();
    for (QV_c264Wnd* wnd : cells) ASSERT_EQ(wnd->parentWidget(), &viewer);
  }
  // Every one, not every other: they are still ours to delete (ASan).
  for (QV_c264Wnd* wnd : cells) EXPECT_EQ(wnd->parentWidget(), &owner);
}

}  // namespace
