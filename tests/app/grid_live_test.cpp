// End to end: a site connected to the DVR simulator fills the grid with its
// channel windows, which show pictures; the group viewer shows a Ctrl+click
// group of them; closing the site's live connection removes them, and a DVR
// that drops takes its windows away without holding the user-interface
// thread. With KARV_SHOTS_DIR set, the grid and the group viewer are saved there.
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "../video/window_test_support.h"
#include "QV_cFormView.h"
#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "dvr_simulator.h"
#include "group/QV_cGroupViewer.h"
#include "map/QV_cMapViewer.h"
#include "qv_messages.h"
#include "shots.h"
#include "ui_block_meter.h"
#include "wait_for.h"
#include "window/QV_c264Wnd.h"

namespace {

// The grid view as the main window shows it, and a site of the DVR simulator.
class GridLive : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KARV_HOME", KARV_PROGRAM_DIR);  // the decoder's sample stream and the buttons' bitmaps
    view.OnInitialUpdate();
    view.resize(1000, 700);
    view.show();
    site.m_strName = "Lobby";
    site.m_strAddress = "127.0.0.1";
    site.m_strUserID = "admin";
    site.m_strPassword = "1234";
  }
  void TearDown() override {
    view.Teardown();
    qunsetenv("KARV_HOME");
  }

  // A simulator whose cameras all loop the stream of tests/data.
  static dvrsim::SimConfig Cameras(int channels, const char* stream) {
    dvrsim::SimConfig config;
    config.channels = channels;
    config.userId = "admin";
    config.password = "1234";
    const auto path = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data" / stream;
    for (int ch = 0; ch < channels; ++ch) config.channel.push_back({.stream = path});
    return config;
  }
  void SetLayout(QPoint grid) { QV_cUserDB::QVMessage(UM_SET_LAYOUT, 1, AsLParam(&grid)); }
  // Logs the site (kind "2": 4 channels, "3": 16) on to the simulator at
  // port and asks for its live pictures.
  void GoLive(const char* kind, int port) {
    site.m_strKind = kind;
    site.m_nCmdPort = port;
    site.Connect(0);
    ASSERT_TRUE(WaitFor([&] { return site.GetStatus() == 2 && site.m_nPending == -1; }, 20000));
    site.Connect(1);
  }

  QV_cFormView view;
  QV_cUserInfo site{nullptr, 7};
};

TEST_F(GridLive, SimulatedChannelsFillTheGridAndLeaveWithTheLiveConnection) {
  dvrsim::DvrSimulator dvr(Cameras(4, "cif_ntsc.264"));
  dvr.Start();
  SetLayout({2, 2});
  ASSERT_NO_FATAL_FAILURE(GoLive("2", dvr.Port()));
  ASSERT_TRUE(WaitFor([&] { return view.Windows().size() == 4; }, 20000));
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const auto& wnd : view.Windows())
          if (wnd->GetStats().shown < 10) return false;
        return true;
      },
      30000));
  for (const auto& wnd : view.Windows()) {
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->parentWidget(), &view);
    EXPECT_GT(LitShare(wnd->grab().toImage()), 0.5) << wnd->GetTitle().toStdString();
  }
  SaveShot(view.grab().toImage(), "grid_live");

  // Map mode: the site's windows lie on its camera elements and keep showing
  // pictures at their preview size; back in the grid when the map goes.
  QV_cUserDB store;  // no database: the default map
  site.m_strNID = "lobby";
  store.GetMapInfo(&site, 1);
  auto* map = new QV_cMapViewer(&view);
  map->setGeometry(view.rect());
  map->m_pArrMap = store.GetMapPtr();
  map->m_pUserInfo = &site;
  view.SetMapViewer(map);
  map->show();
  view.PlaceOnMap();
  for (int ch = 0; ch < 4; ++ch) {
    QV_c264Wnd* wnd = view.Windows()[std::size_t(ch)].get();
    EXPECT_EQ(wnd->parentWidget(), map);
    EXPECT_EQ(wnd->geometry(), (*store.GetMapPtr())[std::size_t(20 + ch)]->GetPos(map->rect()));
  }
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& wnd : view.Windows())
      if (!wnd->isVisible() || LitShare(wnd->grab().toImage()) <= 0.5) return false;
    return true;
  }));
  SaveShot(view.grab().toImage(), "map_live");
  map->hide();
  view.LayOut(0);
  for (const auto& wnd : view.Windows()) EXPECT_EQ(wnd->parentWidget(), &view);
  delete map;

  // Three of them shown enlarged.
  for (int i : {3, 0, 1}) QTest::mouseClick(view.Windows()[std::size_t(i)].get(), Qt::LeftButton, Qt::ControlModifier, {20, 20});
  WaitFor([&] { return view.CtrlGroupMembers().size() == 3; });
  view.Windows()[0]->OnCommand(QV_c264Wnd::kCmdShowMaximized);
  QV_cGroupViewer* group = view.GetGroupViewer();
  ASSERT_NE(group, nullptr);
  group->setWindowState(Qt::WindowNoState);  // a known size instead of the screen's
  group->resize(1280, 1000);
  QV_c264Wnd* enlarged = view.Windows()[3].get();
  EXPECT_EQ(enlarged->geometry(), QRect(2, 2, 636, 496));
  // The next frames are drawn at the new size.
  EXPECT_TRUE(WaitFor([&] { return LitShare(enlarged->grab().toImage()) > 0.5; }));
  SaveShot(group->grab().toImage(), "group_viewer");
  QV_cUserDB::QVMessage(UM_SHOW_GROUP, 1, 0);
  ASSERT_TRUE(WaitFor([&] { return view.Windows()[3]->parentWidget() == &view; }));

  // One window a page: the strip at the right edge shows the scroll position.
  SetLayout({1, 1});
  QTest::mouseClick(view.PageButton(1), Qt::LeftButton, Qt::NoModifier, {5, 5});
  EXPECT_EQ(view.FirstRow(), 1);
  EXPECT_TRUE(view.Windows()[1]->isVisible());
  EXPECT_FALSE(view.Windows()[0]->isVisible());
  WaitFor([] { return false; }, 300);
  const QImage strip = view.grab().toImage();
  bool track = false;  // the track's yellow edge, below the thumb
  for (int x = view.width() - 23; x <= view.width() - 19; ++x) track |= strip.pixelColor(x, 400) == QColor(255, 255, 128);
  EXPECT_TRUE(track);
  SaveShot(strip, "grid_scrolled");

  site.DisConnect(1);
  EXPECT_TRUE(WaitFor([&] { return view.Windows().empty(); }));
  EXPECT_TRUE(dvr.WaitForLine(dvrsim::ConnectionKind::Live, "view -T\n"));
  site.DisConnect(0);
}

// Threads that keep every processor busy while the object lives, as other
// programs on an operator's PC do.
class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i)
      loops_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyLoops() {
    stop_ = true;
    for (auto& loop : loops_) loop.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> loops_;
};

// A DVR that drops takes its 16 live windows away at once, beside 16 busy
// loops that keep the windows' and the connections' threads waiting for a
// processor: the user-interface thread asks those threads to stop and never
// waits for them.
TEST_F(GridLive, ADvrThatDropsTakesItsWindowsWithoutHoldingTheUiThread) {
  constexpr int kChannels = 16;
  // Full-size pictures: a play thread asked to stop finishes the one it decodes.
  const dvrsim::SimConfig cameras = Cameras(kChannels, "d1_ntsc.264");
  SetLayout({4, 4});
  bool allShown = true, allGone = true;
  const qint64 blockMs = MeasureUiBlocks([&](UiBlockMeter& meter) {
    dvrsim::DvrSimulator dvr(cameras);
    dvr.Start();
    ASSERT_NO_FATAL_FAILURE(GoLive("3", dvr.Port()));
    allShown = allShown && WaitFor([&] {
                 if (int(view.Windows().size()) != kChannels) return false;
                 for (const auto& wnd : view.Windows())
                   if (wnd->GetStats().shown == 0) return false;
                 return true;
               });

    const BusyLoops busy(16);
    dvr.Stop();
    meter.Start();
    // What the keep-alive does once it sees the drop: the site's other
    // receive threads, which the busy loops keep from a processor, may not
    // have ended yet.
    allGone = allGone && WaitFor([&] { return site.HasDroppedConnection(); });
    site.DisConnectLost();
    allGone = allGone && view.Windows().empty();
    RunEvents(300);  // the windows' widgets go, their threads end apart
    meter.Stop();
  });
  EXPECT_LT(blockMs, 100);
  EXPECT_TRUE(allShown);
  EXPECT_TRUE(allGone);
}

}  // namespace
