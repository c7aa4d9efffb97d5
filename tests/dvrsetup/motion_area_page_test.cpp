// The Motion Area page over a stand-in site and live window: which channels
// it offers, the pictures it asks for and blends, marking cells with the
// mouse, and the section it uploads.
#include <QCoreApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "QV_cSett_MotionArea.h"
#include "QV_cUserInfo.h"
#include "color_ref.h"
#include "qv_messages.h"
#include "setting_page_fixture.h"
#include "shots.h"
#include "wait_for.h"
#include "wire_bytes.h"

using namespace dvrsetting;

namespace {

// A live video window as the page sees it: it notes the page's picture
// requests and hands the page a picture when asked to.
class FakeLiveWindow : public MessageWindow {
 public:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_SNAPSHOT) {
      requester = FromParam<MessageWindow>(wParam);
      state = int(lParam);
      ++requests;
    }
    return 0;
  }
  void Deliver(const QImage& picture) {
    snapshot = picture;
    requester->OnMessage(UM_SNAPSHOT, AsWParam(&snapshot), 0);
  }
  MessageWindow* requester = nullptr;
  int state = -1;
  int requests = 0;
  QImage snapshot;
};

// A 16-channel DVR whose live connection is up, with channels 1, 2 and 5
// enabled for live video; channel 5 has a window.
struct MotionFixture {
  MotionFixture() {
    site.m_strKind = "3";
    for (int ch = 0; ch < QV_cUserInfo::kMaxChannel; ++ch) site.m_bLive[ch] = ch == 1 || ch == 2 || ch == 5;
    site.m_nStatus = 4;
    site.Set264_Live(&live, 2);  // the third enabled channel: 5
    host.main.Answer(UM_GET_SETTING_DVR, [this](WPARAM, LPARAM) { return LRESULT(AsLParam(&site)); });
    page.resize(602, 462);
    page.show();
  }
  QRgb Pixel(QPoint at) { return page.grab().toImage().pixel(at); }
  SectionCopy Sent() const { return host.sent.back().bytes; }

  PageHost host;
  QV_cUserInfo site{nullptr, 9};
  FakeLiveWindow live;
  std::unique_ptr<QV_cDvrInfo> info = MakeDvrInfo(16, false);
  QV_cSett_MotionArea page;
};

std::size_t RecordAt(int ch) { return 12 + 304 * std::size_t(ch); }

}  // namespace

TEST(MotionAreaPage, WithoutLiveVideoEverythingIsOffAndThePictureWhite) {
  MotionFixture f;
  f.site.m_nStatus = 2;
  f.page.SortData(f.info.get());
  QCoreApplication::processEvents();
  EXPECT_FALSE(f.page.ChannelList()->isEnabled());
  EXPECT_FALSE(f.page.SelectAllButton()->isEnabled());
  EXPECT_FALSE(f.page.ApplyButton()->isEnabled());
  const QPoint middle(QV_cSett_MotionArea::kAreaX + 170, QV_cSett_MotionArea::kAreaY + 120);
  EXPECT_EQ(f.Pixel(middle), qRgb(255, 255, 255));
  EXPECT_EQ(f.live.requests, 0);
}

TEST(MotionAreaPage, OffersLiveChannelsAndBlendsTheirPictureUnderTheGrid) {
  MotionFixture f;
  f.page.SortData(f.info.get());
  QCoreApplication::processEvents();  // picture requests are posted
  ASSERT_EQ(f.page.ChannelList()->count(), 3);
  EXPECT_EQ(f.page.ChannelList()->itemText(2), "Camera 6");
  EXPECT_EQ(f.live.requests, 1) << "told to stop: not the channel shown";
  EXPECT_EQ(f.live.state, 0);

  PickEntry(f.page.ChannelList(), 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.live.requester, &f.page) << "the picture comes from the window of the third enabled channel";
  EXPECT_EQ(f.live.state, 1);
  QImage red(353, 238, QImage::Format_RGB32);
  red.fill(Qt::red);
  f.live.Deliver(red);
  // Channel 5's grid covers rows 2-6, columns 15-29. A clear cell shows the
  // picture under white at 63/255, a set cell under green.
  const QRgb clear = f.Pixel(f.page.CellCentre(10, 40));
  const QRgb set = f.Pixel(f.page.CellCentre(3, 20));
  EXPECT_NEAR(qRed(clear), 255, 4);
  EXPECT_NEAR(qGreen(clear), 63, 4);
  EXPECT_NEAR(qBlue(clear), 63, 4);
  EXPECT_NEAR(qRed(set), 192, 4);
  EXPECT_NEAR(qGreen(set), 63, 4);
  EXPECT_NEAR(qBlue(set), 0, 4);

  f.live.requester = nullptr;
  PickEntry(f.page.ChannelList(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.live.state, 0) << "another channel: this window stops";
}

TEST(MotionAreaPage, DraggedRectangleIsUploadedWithItsCountAndTheBlocksActionWords) {
  MotionFixture f;
  f.page.SortData(f.info.get());  // channel 1 shown first
  const SectionCopy stored = CopySection(f.info.get(), kMotionSection);
  const auto before = ReadMotion(Layout16Channels(), stored, 1);
  ASSERT_TRUE(before);

  QTest::mousePress(&f.page, Qt::LeftButton, {}, f.page.CellCentre(12, 43));
  QTest::mouseMove(&f.page, f.page.CellCentre(13, 41));
  QTest::mouseRelease(&f.page, Qt::LeftButton, {}, f.page.CellCentre(14, 41));
  EXPECT_TRUE(f.page.ApplyButton()->isEnabled());
  EXPECT_EQ(f.page.Work().CountSelected(), before->selectedCells + 9);

  // The Action page's change to this channel's words is committed meanwhile.
  const std::size_t actionAt = RecordAt(1) + 276;
  char* block = f.info->GetBuff(kMotionSection);
  dvrproto::WriteLe32(std::span(reinterpret_cast<std::uint8_t*>(block), stored.size()), actionAt, 0x14);

  QTest::mouseClick(f.page.ApplyButton(), Qt::LeftButton);
  ASSERT_EQ(f.host.sent.size(), 1u);
  EXPECT_EQ(f.host.sent[0].opcode, 111);
  const auto sent = ReadMotion(Layout16Channels(), f.Sent(), 1);
  EXPECT_EQ(sent->selectedCells, before->selectedCells + 9);
  EXPECT_TRUE(MotionCell(sent->grid, 14, 41) && MotionCell(sent->grid, 12, 43));
  EXPECT_EQ(sent->actions.a, 0x14) << "the Action page's words are not undone";
  EXPECT_EQ(sent->actions.b, before->actions.b);
}

TEST(MotionAreaPage, LevelsDetectionAndButtonsFollowTheChangeCheck) {
  MotionFixture f;
  f.page.SortData(f.info.get());
  EXPECT_EQ(f.page.DaytimeList()->currentIndex(), 1) << "channel 1 stores 45";
  PickEntry(f.page.DaytimeList(), 9);
  EXPECT_TRUE(f.page.ApplyButton()->isEnabled());
  PickEntry(f.page.DaytimeList(), 1);
  EXPECT_FALSE(f.page.ApplyButton()->isEnabled());

  QTest::mouseClick(f.page.SelectAllButton(), Qt::LeftButton);
  EXPECT_EQ(f.page.Work().CountSelected(), 675);
  QTest::mouseClick(f.page.ClearAllButton(), Qt::LeftButton);
  EXPECT_EQ(f.page.Work().CountSelected(), 0);
  QTest::mouseClick(f.page.ReloadButton(), Qt::LeftButton);
  EXPECT_FALSE(f.page.ApplyButton()->isEnabled()) << "reloaded: as stored again";

  PickEntry(f.page.NighttimeList(), 9);
  QTest::mouseClick(f.page.EnableCheck(), Qt::LeftButton, {}, QPoint(8, 10));  // on the box
  QTest::mouseClick(f.page.ApplyButton(), Qt::LeftButton);
  ASSERT_EQ(f.host.sent.size(), 1u);
  const std::size_t at = RecordAt(1);
  EXPECT_EQ(f.Sent()[at + 0], 1);
  EXPECT_EQ(f.Sent()[at + 2], 5) << "level 9";
}

// What the screen shows, not a fresh rendering: every change to the grid
// must reach it without any other repaint.
TEST(MotionAreaPage, TheScreenFollowsTheGridAtOnce) {
  MotionFixture f;
  f.page.SortData(f.info.get());
  const auto screen = [&] { return f.page.screen()->grabWindow(f.page.winId()).toImage(); };
  // White cells stay white under the blend; green and red show at 63/255.
  const auto cell = [&](const QImage& shot, int row, int col) {
    const QRgb c = shot.pixel(f.page.CellCentre(row, col));
    if (c == qRgb(255, 255, 255)) return 'W';
    if (qGreen(c) == 255 && qRed(c) < 230 && qBlue(c) < 230) return 'G';
    if (qRed(c) == 255 && qGreen(c) < 230 && qBlue(c) < 230) return 'R';
    return '?';
  };
  // The screen shows these cells as expected, within a generous deadline.
  const auto shows = [&](std::initializer_list<std::tuple<int, int, char>> expected) {
    return WaitFor([&] {
      const QImage shot = screen();
      for (const auto& [row, col, kind] : expected) {
        if (cell(shot, row, col) != kind) return false;
      }
      return true;
    });
  };

  QTest::mouseClick(f.page.ClearAllButton(), Qt::LeftButton);
  ASSERT_TRUE(shows({{0, 0, 'W'}, {3, 5, 'W'}, {14, 44, 'W'}}));

  // Mid-drag the rectangle between the press and the cursor is red.
  QTest::mousePress(&f.page, Qt::LeftButton, {}, f.page.CellCentre(2, 3));
  EXPECT_TRUE(shows({{2, 3, 'R'}, {3, 4, 'W'}})) << "at the press";
  QTest::mouseMove(&f.page, f.page.CellCentre(5, 8));
  EXPECT_TRUE(shows({{2, 3, 'R'}, {3, 5, 'R'}, {5, 8, 'R'}, {6, 8, 'W'}, {5, 9, 'W'}, {1, 3, 'W'}}));
  SaveShot(screen(), "motion_area_mid_drag");

  QTest::mouseRelease(&f.page, Qt::LeftButton, {}, f.page.CellCentre(5, 8));
  EXPECT_TRUE(shows({{2, 3, 'G'}, {3, 5, 'G'}, {5, 8, 'G'}, {6, 8, 'W'}, {5, 9, 'W'}})) << "after the release";

  QTest::mouseClick(f.page.SelectAllButton(), Qt::LeftButton);
  EXPECT_TRUE(shows({{0, 0, 'G'}, {6, 8, 'G'}, {14, 44, 'G'}})) << "after Select all";
  SaveShot(screen(), "motion_area_after_select_all");

  QTest::mouseClick(f.page.ReloadButton(), Qt::LeftButton);
  QTest::mouseClick(f.page.ClearAllButton(), Qt::LeftButton);
  EXPECT_TRUE(shows({{0, 0, 'W'}, {14, 44, 'W'}})) << "after Clear all";
}

TEST(MotionAreaPage, StateNoticesHideAndRefill) {
  MotionFixture f;
  f.page.SortData(f.info.get());
  f.site.m_nStatus = 2;
  f.page.OnNotice();
  EXPECT_FALSE(f.page.ChannelList()->isEnabled());
  f.site.m_nStatus = 4;
  f.page.OnNotice();
  EXPECT_TRUE(f.page.ChannelList()->isEnabled());
  f.site.m_nStatus = 0;
  f.page.OnNotice();
  EXPECT_FALSE(f.page.isVisible());
}
