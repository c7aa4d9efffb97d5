// The video grid view driven through its messages and its real controls:
// windows made for a site's channels land in their cells, paging, removal
// with the scroll position kept on a filled page, the Ctrl+click group and
// the group viewer, selection, and the windows laid on a site's map.
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "QV_cFormView.h"
#include "group/QV_cGroupViewer.h"
#include "map/QV_cMapViewer.h"
#include "QV_cRegedit.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "grid_layout.h"
#include "pump.h"
#include "qv_messages.h"
#include "window/QV_c264Wnd.h"

namespace {

// Records every broadcast.
struct BusProbe : QV_cRegedit {
  BusProbe() { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_FOCUS_CHANNEL) focus.push_back(*FromParam<QPoint>(lParam));
    if (msg == UM_PTZ_TARGET) ++ptzCleared;
    (void)wParam;
    return 0;
  }
  std::vector<QPoint> focus;
  int ptzCleared = 0;
};

void RunPosted() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// What the event loop does once a handler has returned: frees the windows
// that went with deleteLater.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class GridViewTest : public ::testing::Test {
 protected:
  GridViewTest() {
    qputenv("KARV_HOME", KARV_PROGRAM_DIR);  // the decoder's sample stream and the buttons' bitmaps
    sixteen_.m_strName = "Gate";
    sixteen_.m_strKind = "3";
    four_.m_strName = "Yard";
    four_.m_strKind = "2";
    view_.OnInitialUpdate();
    view_.resize(759, 480);
    view_.show();
  }
  ~GridViewTest() override {
    view_.Teardown();
    QV_cUserDB::SetChoiceSel(-1);
    qunsetenv("KARV_HOME");
  }

  void AddWindows(QV_cUserInfo& site, int kind) {
    QV_cUserDB::QVMessage(UM_ADD_DVR_WINDOWS, WPARAM(kind), AsLParam(&site));
  }
  // The page buttons at the right edge.
  void PageDown() { QTest::mouseClick(view_.PageButton(1), Qt::LeftButton, Qt::NoModifier, {5, 5}); }
  void PageUp() { QTest::mouseClick(view_.PageButton(0), Qt::LeftButton, Qt::NoModifier, {5, 5}); }
  QV_c264Wnd* Wnd(int i) { return view_.Windows()[std::size_t(i)].get(); }
  QRect Cell(int k) {
    const QSize cell = grid_layout::CellSize(view_.size(), view_.Grid());
    return QRect(grid_layout::CellPosition(k, view_.size(), view_.Grid(), cell), cell - QSize(1, 1));
  }
  // Windows shown in the grid, by list index.
  std::vector<int> Shown() {
    std::vector<int> shown;
    for (int i = 0; i < int(view_.Windows().size()); ++i)
      if (Wnd(i)->isVisible()) shown.push_back(i);
    return shown;
  }
  // A map viewer over the view showing site's map, with the site's windows on it.
  QV_cMapViewer* ShowMapOf(QV_cUserInfo& site, QV_cUserDB& store) {
    site.m_strNID = "map-site";
    store.GetMapInfo(&site, 1);
    auto* map = new QV_cMapViewer(&view_);
    map->setGeometry(view_.rect());
    map->m_pArrMap = store.GetMapPtr();
    map->m_pUserInfo = &site;
    view_.SetMapViewer(map);
    map->show();
    view_.PlaceOnMap();
    return map;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i < to; ++i) r.push_back(i);
    return r;
  }

  QV_cUserInfo sixteen_{nullptr, 3};
  QV_cUserInfo four_{nullptr, 5};
  QV_cFormView view_;
};

TEST_F(GridViewTest, ChannelWindowsFillTheCellsAndPageByRows) {
  AddWindows(sixteen_, 3);
  ASSERT_EQ(view_.Windows().size(), 16u);
  EXPECT_EQ(Wnd(0)->GetTitle(), "Gate [CH 1]_Live");
  EXPECT_EQ(Wnd(9)->GetTitle(), "Gate [CH 10]_Live");
  EXPECT_EQ(Wnd(9)->GetID(), 3);
  EXPECT_EQ(Wnd(9)->GetSubID(), 9);
  EXPECT_EQ(sixteen_.Get264_Live(9), static_cast<MessageWindow*>(Wnd(9)));  // bound during the broadcast
  EXPECT_EQ(view_.CellSize(), QSize(180, 120));
  for (int k : {0, 5, 15}) EXPECT_EQ(Wnd(k)->geometry(), Cell(k)) << "window " << k;
  EXPECT_EQ(Shown(), Range(0, 16));

  PageDown();  // 16 fit: nothing to scroll
  EXPECT_EQ(view_.FirstRow(), 0);

  // A playback of four channels: the grid pages to its windows.
  AddWindows(four_, 5 + QV_cFormView::kPlaybackId);
  ASSERT_EQ(view_.Windows().size(), 20u);
  EXPECT_EQ(Wnd(16)->GetTitle(), "Yard [CH 1]_PB");
  EXPECT_EQ(four_.Get264_Search(0), static_cast<MessageWindow*>(Wnd(16)));
  EXPECT_EQ(view_.FirstRow(), 1);
  EXPECT_EQ(Shown(), Range(4, 20));
  EXPECT_EQ(Wnd(4)->geometry(), Cell(0));
  EXPECT_EQ(Wnd(16)->geometry(), Cell(12));
  // A channel whose recording ends: its window says so.
  QV_cUserDB::QVMessage(UM_PLAYBACK_CHANNEL_DONE, AsWParam(&four_.m_pSearchWnd[1]), 0);
  EXPECT_TRUE(Wnd(17)->PlaybackEnded());
  EXPECT_FALSE(Wnd(16)->PlaybackEnded());

  PageDown();
  EXPECT_EQ(view_.FirstRow(), 1);
  PageUp();
  EXPECT_EQ(view_.FirstRow(), 0);
  EXPECT_EQ(Shown(), Range(0, 16));
  // Live windows added below the page leave the page where it is.
  AddWindows(four_, 5);
  EXPECT_EQ(view_.FirstRow(), 0);
  EXPECT_EQ(Shown(), Range(0, 16));
  PageDown();
  EXPECT_EQ(view_.FirstRow(), 1);
  PageUp();

  QPoint twoByTwo(2, 2);
  QV_cUserDB::QVMessage(UM_SET_LAYOUT, 1, AsLParam(&twoByTwo));
  EXPECT_EQ(Shown(), Range(0, 4));
  EXPECT_EQ(Wnd(3)->geometry(), Cell(3));
  QPoint none(0, 3);
  QV_cUserDB::QVMessage(UM_SET_LAYOUT, 1, AsLParam(&none));  // ignored
  EXPECT_EQ(view_.Grid(), QSize(2, 2));

  const QRect before = Wnd(3)->geometry();
  view_.resize(30, 480);  // no room left of the strip: the windows stay where they are
  EXPECT_EQ(Wnd(3)->geometry(), before);
}

TEST_F(GridViewTest, RemovalKeepsAFilledPageAndOnlyTheEndedStreamsWindows) {
  AddWindows(sixteen_, 3);                                // 0-15 Gate live
  AddWindows(four_, 5);                                   // 16-19 Yard live
  AddWindows(four_, 5 + QV_cFormView::kPlaybackId);       // 20-23 Yard playback
  ASSERT_EQ(view_.Windows().size(), 24u);
  QPoint threeByThree(3, 3);  // 8 rows, 5 of them hidden
  QV_cUserDB::QVMessage(UM_SET_LAYOUT, 1, AsLParam(&threeByThree));
  for (int i = 0; i < 6; ++i) PageDown();
  EXPECT_EQ(view_.FirstRow(), 5);
  EXPECT_EQ(Shown(), Range(15, 24));

  // The playback ends: its windows lie below the first visible row, so the
  // page stays, but no further down than rows remain (7 rows now).
  QV_cUserDB::QVMessage(UM_PLAYBACK_STOPPED, AsWParam(&four_), 0);
  ASSERT_EQ(view_.Windows().size(), 20u);
  EXPECT_EQ(view_.FirstRow(), 4);
  EXPECT_EQ(Shown(), Range(12, 20));
  EXPECT_EQ(Wnd(12)->geometry(), Cell(0));

  // Yard's live connection closes (status 2): only its live windows go.
  AddWindows(four_, 5 + QV_cFormView::kPlaybackId);
  QV_cUserDB::QVMessage(UM_DVR_STATUS, 5, 2);
  ASSERT_EQ(view_.Windows().size(), 20u);
  for (int i = 16; i < 20; ++i) EXPECT_EQ(Wnd(i)->GetID(), 5 + QV_cFormView::kPlaybackId);
  EXPECT_EQ(four_.Get264_Live(0), nullptr);
  EXPECT_EQ(four_.Get264_Search(0), static_cast<MessageWindow*>(Wnd(16)));

  // Gate's live windows lie above the page: back to the top.
  QV_cUserDB::QVMessage(UM_DVR_STATUS, 3, 12);
  ASSERT_EQ(view_.Windows().size(), 4u);
  EXPECT_EQ(view_.FirstRow(), 0);
  EXPECT_EQ(Shown(), Range(0, 4));
  EXPECT_EQ(Wnd(0)->geometry(), Cell(0));

  QV_cUserDB::QVMessage(UM_PLAYBACK_STOPPED, AsWParam(&four_), 0);
  EXPECT_TRUE(view_.Windows().empty());
}

TEST_F(GridViewTest, CtrlClicksNumberAGroupThatTheGroupViewerShows) {
  AddWindows(sixteen_, 3);
  for (int i : {2, 7, 5}) QTest::mouseClick(Wnd(i), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
  RunPosted();
  EXPECT_EQ(Wnd(2)->GetGroupNumber(), 1);
  EXPECT_EQ(Wnd(7)->GetGroupNumber(), 2);
  EXPECT_EQ(Wnd(5)->GetGroupNumber(), 3);
  QTest::mouseClick(Wnd(2), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));  // to the end
  RunPosted();
  EXPECT_EQ(view_.CtrlGroupMembers(), (std::vector<QV_c264Wnd*>{Wnd(7), Wnd(5), Wnd(2)}));
  EXPECT_EQ(Wnd(7)->GetGroupNumber(), 1);
  EXPECT_EQ(Wnd(2)->GetGroupNumber(), 3);

  // "Show Maximized" on a window asks the view for the group view.
  Wnd(0)->OnCommand(QV_c264Wnd::kCmdShowMaximized);
  QV_cGroupViewer* viewer = view_.GetGroupViewer();
  ASSERT_NE(viewer, nullptr);
  RunPosted();
  EXPECT_TRUE(view_.CtrlGroupMembers().empty());
  EXPECT_EQ(Wnd(7)->GetGroupNumber(), 0);
  for (int i : {7, 5, 2}) {
    EXPECT_EQ(Wnd(i)->parentWidget(), viewer);
    EXPECT_TRUE(Wnd(i)->GetInGroup());
  }
  EXPECT_NE(Wnd(0)->parentWidget(), viewer);

  // A layout while the group is shown leaves its windows alone.
  view_.resize(1000, 700);
  EXPECT_EQ(Wnd(5)->parentWidget(), viewer);

  // Window 5 goes with its stream while shown there; the others come back.
  QV_cUserDB::QVMessage(UM_ADD_DVR_WINDOWS, 5, AsLParam(&four_));
  QV_c264Wnd* yard = Wnd(16);
  QTest::mouseClick(yard, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
  RunPosted();
  Wnd(16)->OnCommand(QV_c264Wnd::kCmdShowMaximized);  // a second group view replaces the first
  QV_cGroupViewer* second = view_.GetGroupViewer();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Wnd(7)->parentWidget(), &view_) << "the first viewer gave its windows back";
  EXPECT_FALSE(Wnd(7)->GetInGroup());
  EXPECT_EQ(yard->parentWidget(), second);
  QV_cUserDB::QVMessage(UM_DVR_STATUS, 5, 2);
  EXPECT_EQ(view_.Windows().size(), 16u);
  QV_cUserDB::QVMessage(UM_SHOW_GROUP, 1, 0);  // close: posted to the viewer
  RunPosted();
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(Shown().size(), 16u);
}

TEST_F(GridViewTest, AMemberFloatedOutStaysOutOfTheGroupView) {
  AddWindows(sixteen_, 3);
  for (int i : {1, 2}) QTest::mouseClick(Wnd(i), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
  RunPosted();
  QTest::mouseDClick(Wnd(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));  // a window of its own
  RunPosted();
  ASSERT_EQ(Wnd(1)->parentWidget(), nullptr);
  ASSERT_EQ(view_.CtrlGroupMembers().size(), 2u);

  Wnd(2)->OnCommand(QV_c264Wnd::kCmdShowMaximized);
  QV_cGroupViewer* viewer = view_.GetGroupViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(Wnd(2)->parentWidget(), viewer);
  EXPECT_EQ(Wnd(1)->parentWidget(), nullptr) << "taken from the operator's own window";
  QV_cUserDB::QVMessage(UM_SHOW_GROUP, 1, 0);
  RunPosted();
  EXPECT_EQ(Wnd(2)->parentWidget(), &view_);
  EXPECT_EQ(Wnd(1)->parentWidget(), nullptr) << "pulled into the grid as a floating window";
  EXPECT_TRUE(Wnd(1)->isVisible());
}

// Every focus record names the widget that holds it or a widget inside it.
// A record left behind by a widget that moved to another parent dangles
// once that widget is freed, and the next focus change of the window reads it.
void ExpectFocusRecordsInside(const char* when) {
  for (QWidget* w : QApplication::allWidgets()) {
    QWidget* recorded = w->focusWidget();
    EXPECT_TRUE(!recorded || recorded == w || w->isAncestorOf(recorded)) << when;
  }
}

TEST_F(GridViewTest, WindowsTakeFocusOnlyFromTheOperatorAndLeaveNoFocusRecordWhenTheyGo) {
  AddWindows(sixteen_, 3);
  AddWindows(four_, 5);
  view_.activateWindow();
  QPoint threeByThree(3, 3);  // every window resized, some scrolled out of view
  QV_cUserDB::QVMessage(UM_SET_LAYOUT, 1, AsLParam(&threeByThree));
  view_.resize(900, 600);
  EXPECT_EQ(view_.focusWidget(), nullptr) << "a layout gives no window the focus";

  // The operator clicks a window, then floats it out with a double click;
  // another one he shows maximised.
  QTest::mouseClick(Wnd(4), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(view_.focusWidget(), Wnd(4));
  QTest::mouseDClick(Wnd(4), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  RunPosted();
  ASSERT_EQ(Wnd(4)->parentWidget(), nullptr);
  QTest::mouseClick(Wnd(2), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  Wnd(2)->OnCommand(QV_c264Wnd::kCmdShowMaximized);
  RunPosted();
  ASSERT_EQ(Wnd(2)->parentWidget(), nullptr);
  ExpectFocusRecordsInside("floated out");

  // Gate's live connection closes while they float: its windows stop at
  // once and are freed when the event loop is back, not in the handler.
  const QPointer<QV_c264Wnd> floated = Wnd(4);
  QV_cUserDB::QVMessage(UM_DVR_STATUS, 3, 2);
  ASSERT_EQ(view_.Windows().size(), 4u);
  ASSERT_TRUE(floated);
  EXPECT_FALSE(floated->isVisible());
  EXPECT_EQ(sixteen_.Get264_Live(4), nullptr);
  RunDeferredDeletes();
  EXPECT_FALSE(floated);
  ExpectFocusRecordsInside("removed");

  // Removing the others asks the view's window for its focus widget, which
  // must not be one of those freed.
  QTest::mouseClick(Wnd(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QV_cUserDB::QVMessage(UM_DVR_STATUS, 5, 2);
  RunDeferredDeletes();
  EXPECT_TRUE(view_.Windows().empty());
  EXPECT_EQ(view_.focusWidget(), nullptr);
  ExpectFocusRecordsInside("all removed");
}

TEST_F(GridViewTest, ClickSelectsAndTheBackgroundClears) {
  BusProbe bus;
  AddWindows(sixteen_, 3);
  QTest::mouseClick(Wnd(6), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  RunPosted();
  EXPECT_EQ(QV_cUserDB::GetChoiceSel(), 6);
  EXPECT_TRUE(Wnd(6)->IsSelected());
  ASSERT_EQ(bus.focus.size(), 1u);
  EXPECT_EQ(bus.focus[0], QPoint(3, 6));
  QTest::mouseClick(Wnd(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  RunPosted();
  EXPECT_FALSE(Wnd(6)->IsSelected());
  EXPECT_EQ(QV_cUserDB::GetChoiceSel(), 1);

  // Removing windows keeps the selection on the same window and empties
  // the Ctrl group, whose members left lose their numbers.
  AddWindows(four_, 5);
  QTest::mouseClick(Wnd(2), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
  QTest::mouseClick(Wnd(17), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
  QTest::mouseClick(Wnd(18), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  RunPosted();
  QV_c264Wnd* yard = Wnd(17);
  EXPECT_EQ(yard->GetGroupNumber(), 2);
  QV_cUserDB::QVMessage(UM_DVR_STATUS, 3, 2);
  RunPosted();
  EXPECT_EQ(QV_cUserDB::GetChoiceSel(), 2);
  EXPECT_TRUE(view_.CtrlGroupMembers().empty());
  EXPECT_EQ(yard->GetGroupNumber(), 0);

  const int cleared = bus.ptzCleared;
  QTest::mouseClick(&view_, Qt::LeftButton, Qt::NoModifier, QPoint(view_.width() - 20, 100));
  RunPosted();
  EXPECT_EQ(QV_cUserDB::GetChoiceSel(), -1);
  EXPECT_FALSE(Wnd(2)->IsSelected());
  EXPECT_GT(bus.ptzCleared, cleared);
}

TEST_F(GridViewTest, MapModeLaysTheMapDvrsWindowsOnItsCameras) {
  AddWindows(four_, 5);
  AddWindows(sixteen_, 3);
  QV_cUserDB store;  // no database: the default map, not stored
  QV_cMapViewer* map = ShowMapOf(four_, store);
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(Wnd(ch)->parentWidget(), map);
    EXPECT_EQ(Wnd(ch)->geometry(), (*store.GetMapPtr())[std::size_t(20 + ch)]->GetPos(map->rect()));
    EXPECT_TRUE(Wnd(ch)->isVisible());
  }
  EXPECT_EQ(Wnd(4)->parentWidget(), map);
  EXPECT_FALSE(Wnd(4)->isVisible()) << "another DVR's window is hidden under the map";

  // Selecting on the map tells nobody which channel has the focus.
  BusProbe bus;
  QTest::mouseClick(Wnd(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  RunPosted();
  EXPECT_TRUE(bus.focus.empty());

  // Map mode off: the grid takes every window back.
  map->hide();
  view_.LayOut(0);
  EXPECT_EQ(Wnd(0)->parentWidget(), &view_);
  EXPECT_EQ(Wnd(0)->geometry(), Cell(0));
  delete map;  // the main window may delete it first
  view_.resize(800, 500);
  EXPECT_EQ(Wnd(0)->parentWidget(), &view_);
}

TEST_F(GridViewTest, AMapDeletedWithWindowsOnItGivesThemAllBack) {
  AddWindows(four_, 5);
  QV_cUserDB store;
  QV_cMapViewer* map = ShowMapOf(four_, store);
  for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(Wnd(ch)->parentWidget(), map);
  delete map;  // the main window deletes it before the grid's teardown
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(Wnd(ch)->parentWidget(), &view_) << "window " << ch;
  view_.LayOut(0);
  EXPECT_EQ(Shown(), Range(0, 4));
}

}  // namespace
