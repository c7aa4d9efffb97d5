// End to end: a site connected to the DVR simulator delivers its live frames
// straight into real video windows, which decode and draw them.
#include <QWidget>
#include <gtest/gtest.h>

#include "connection_fixture.h"
#include "live_grid_stand_in.h"
#include "qv_messages.h"
#include "window/QV_c264Wnd.h"

namespace {

// Share of pixels that are not near black.
double LitShare(const QImage& image) {
  int lit = 0, total = 0;
  for (int y = 4; y < image.height() - 4; y += 3) {
    for (int x = 4; x < image.width() - 4; x += 3) {
      const QRgb p = image.pixel(x, y);
      lit += (qRed(p) + qGreen(p) + qBlue(p)) > 60 ? 1 : 0;
      ++total;
    }
  }
  return total ? double(lit) / total : 0.0;
}

TEST(LiveWindow, SimulatedDvrChannelsAppearInTheirWindows) {
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
  config.channel = {{.stream = stream, .rateCode = 0},
                    {.stream = stream, .rateCode = 1},
                    {.stream = stream, .rateCode = 0},
                    {.stream = stream, .rateCode = 1}};
  dvrsim::DvrSimulator dvr(config);
  dvr.Start();

  LiveGridStandIn grid({360, 240});  // a 2x2 grid
  auto site = MakeSite(dvr.Port());
  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2 && site->m_nPending == -1; }));
  site->Connect(1);
  ASSERT_TRUE(PumpUntil([&] { return grid.windows.size() == 4; }));  // a 4-channel site
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (auto& wnd : grid.windows) {
          if (wnd->GetStats().shown < 10) return false;
        }
        return true;
      },
      std::chrono::seconds(20)))
      << [&] {
           std::string s;
           for (auto& wnd : grid.windows) {
             const auto st = wnd->GetStats();
             s += " shown " + std::to_string(st.shown) + " decoded " + std::to_string(st.decoded) + " beforeKey " +
                  std::to_string(st.droppedBeforeKey) + " queued " + std::to_string(st.queued) + ";";
           }
           return s;
         }();
  // Whether the windows keep up with the DVR's frame rate depends on the
  // machine (the video wall benchmark measures it); here they show pictures.
  for (auto& wnd : grid.windows) EXPECT_GT(LitShare(wnd->grab().toImage()), 0.5) << "window shows a picture";

  site->DisConnect(0);  // joins the receive threads before the windows go
  grid.windows.clear();
  EXPECT_TRUE(PumpUntilLine(dvr, dvrsim::ConnectionKind::Live, "view -T\n"));
}

}  // namespace

namespace {

// A window destroyed while its channel still streams, without being unbound
// first: the receive thread must not hand it another frame.
TEST(LiveWindow, AWindowDestroyedWhileFramesArriveIsNotUsedAgain) {
  dvrsim::DvrSimulator dvr(FourChannelConfig());
  dvr.Start();
  LiveGridStandIn grid({360, 240});  // a 2x2 grid
  auto site = MakeSite(dvr.Port());
  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2 && site->m_nPending == -1; }));
  site->Connect(1);
  ASSERT_TRUE(PumpUntil([&] { return grid.windows.size() == 4 && grid.windows[0]->GetStats().shown > 2; },
                        std::chrono::seconds(20)));
  grid.windows.clear();
  PumpFor(std::chrono::milliseconds(300));  // frames keep arriving
  EXPECT_EQ(site->Get264_Live(0), nullptr);
  site->DisConnect(0);
}

}  // namespace
