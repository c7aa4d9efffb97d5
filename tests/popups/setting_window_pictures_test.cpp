// The DVR-setting window with live video: the Motion Area page lays its grid
// over a picture from the channel's real live window, and an upload from it
// after an Action-page change keeps the Action page's words. With
// KARV_SHOTS_DIR set, every page is saved there for people to look at.
#include <QTest>
#include <gtest/gtest.h>

#include "QV_cSett_Event.h"
#include "QV_cSett_Event_00.h"
#include "QV_cSett_Event_88.h"
#include "QV_cSett_MotionArea.h"
#include "config_fields.h"
#include "gop_stream_fixture.h"
#include "qv_messages.h"
#include "setting_window_fixture.h"
#include "shots.h"
#include "wait_for.h"
#include "window/QV_c264Wnd.h"
#include "window_test_support.h"

using namespace dvrsetting;

namespace {

// The DVR's live connection is up and channel 1's live window shows a
// fixture stream, as the grid view would have it.
class LiveSettingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    f.site.m_strKind = "2";
    f.site.m_nStatus = 4;
    owner.resize(400, 300);
    owner.show();
    live = std::make_unique<QV_c264Wnd>(&owner);
    live->SetLive();
    live->SetInfo(&f.site);
    live->InitWnd(0);
    live->SetSubID(0);
    live->SetTitle("DVR [CH 1]");
    live->InitEnvironment(f.site.GetID(), QString(KARV_PROGRAM_DIR) + "/");
    live->setGeometry(0, 0, 358, 246);
    live->SetType(QV_c264Wnd::kStreamMode, &owner);
    live->show();
    f.site.Set264_Live(live.get(), 0);
    units = ReadAccessUnits(FixtureStreamPath("d1_ntsc.264"));
    ASSERT_FALSE(units.empty());
  }
  void TearDown() override {
    f.window.reset();
    QV_cUserInfo::UnbindWindow(live.get());
    live.reset();
  }
  // Feeds the live window until the page has its picture.
  bool FeedUntilPicture(QWidget* page) {
    return WaitFor([&] {
      if (live->GetStats().queued < 4) {
        for (auto& gop : MakeGops(units)) live->PushFrame(std::move(gop));
      }
      return !page->grab().toImage().isNull() && live->GetSnapshot() && !live->GetSnapshot()->isNull();
    }, 20000);
  }

  SettingWindowFixture f;
  RecordingOwner owner;
  std::unique_ptr<QV_c264Wnd> live;
  std::vector<AccessUnit> units;
};

void Click(QWidget* w, QPoint at = {}) {
  QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

}  // namespace

TEST_F(LiveSettingWindow, MotionAreaOverTheLivePictureKeepsTheActionPagesWords) {
  ASSERT_TRUE(f.OpenAndLoad());
  QV_cPop_SettingDvr& w = *f.window;
  QV_cSett_Event_88* event = w.EventPage();
  SettingWindowFixture::ClickTab(w.Tabs()->tabBar(), QV_cPop_SettingDvr::kEventTab);

  // Action page, motion events of channel 1: "Alarm 4" in place of "Alarm 2".
  SettingWindowFixture::ClickTab(event->Tabs()->tabBar(), 2);
  QV_cSett_Event* action = event->ActionPage();
  SettingWindowFixture::ClickTab(action->Tabs()->tabBar(), 2);
  QV_cSett_Event_00* motionActions = action->MotionPage();
  motionActions->AlarmList(0)->setFocus();
  QTest::keyClick(motionActions->AlarmList(0), Qt::Key_Down);
  QTest::keyClick(motionActions->AlarmList(0), Qt::Key_Down);
  Click(motionActions->ApplyButton());
  ASSERT_TRUE(f.WaitUntil([&] {
    const auto words = ReadActions(Layout4Channels(), kMotionSection, CopySection(w.DvrInfo(), kMotionSection), 0);
    return words && words->a == 0x08;
  })) << "the Action page's change is acknowledged and held";

  // Motion Area page: its working copy was taken before that change.
  SettingWindowFixture::ClickTab(event->Tabs()->tabBar(), 1);
  QV_cSett_MotionArea* area = event->MotionAreaPage();
  ASSERT_TRUE(area->ChannelList()->isEnabled());
  ASSERT_TRUE(FeedUntilPicture(area));
  RunEvents(50);
  QTest::mousePress(area, Qt::LeftButton, {}, area->CellCentre(9, 30));
  QTest::mouseMove(area, area->CellCentre(12, 40));
  QTest::mouseRelease(area, Qt::LeftButton, {}, area->CellCentre(12, 40));
  ASSERT_TRUE(area->ApplyButton()->isEnabled());
  SaveShot(w.grab().toImage(), "motion_area");

  // The grid lies over the picture: a clear cell is neither white nor the page.
  const QRgb cell = area->grab().toImage().pixel(area->CellCentre(13, 5));
  EXPECT_NE(cell, qRgb(255, 255, 255));

  Click(area->ApplyButton());
  ASSERT_TRUE(f.WaitForPacket(kMotionSection, 2));
  const auto sent = ReadMotion(Layout4Channels(), f.Uploads(kMotionSection).back(), 0);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->actions.a, 0x08) << "the Action page's word A is not undone";
  EXPECT_EQ(sent->actions.b, kActionPopup);
  EXPECT_TRUE(MotionCell(sent->grid, 9, 30) && MotionCell(sent->grid, 12, 40));
  EXPECT_EQ(sent->selectedCells, 5 * 15 + 4 * 11) << "channel 1's stored rectangle and the dragged one";
}

TEST_F(LiveSettingWindow, EveryPageForPeopleToLookAt) {
  ASSERT_TRUE(f.OpenAndLoad());
  QV_cPop_SettingDvr& w = *f.window;
  QTabBar* tabs = w.Tabs()->tabBar();
  QV_cSett_Event_88* event = w.EventPage();
  const struct {
    const char* name;
    int tab;
    int eventTab;  // -1: not the Event tab
  } pages[] = {
      {"system", QV_cPop_SettingDvr::kSystemTab, -1}, {"record", QV_cPop_SettingDvr::kRecordTab, -1},
      {"network", QV_cPop_SettingDvr::kNetworkTab, -1}, {"event_setup", QV_cPop_SettingDvr::kEventTab, 0},
      {"event_action", QV_cPop_SettingDvr::kEventTab, 2},
  };
  for (const auto& page : pages) {
    SettingWindowFixture::ClickTab(tabs, page.tab);
    if (page.eventTab >= 0) SettingWindowFixture::ClickTab(event->Tabs()->tabBar(), page.eventTab);
    RunEvents(20);
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(650, 550));
    SaveShot(shot, page.name);
  }
  EXPECT_EQ(f.closeRequests, 0);
}
