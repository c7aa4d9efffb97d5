// The channel panel and the audio-channel pop-up on their real buttons:
// which channels they offer for 4- and 16-channel sites in live and playback
// mode, when a press may flip a channel, and the audio choice travelling
// through the data facade.
#include <QTest>

#include "QV_c16Panel.h"
#include "QV_cAddSlider.h"
#include "button/QV_cButton.h"
#include "panel_fixture.h"
#include "pump.h"
#include "shots.h"

namespace {

QPoint PanelButton(int i) { return QPoint(6 + 24 * (i % 8), i < 8 ? 2 : 25) + QPoint(10, 10); }
QPoint AudioButton(int i) { return (i < 8 ? QPoint(40, 23 + 18 * i) : QPoint(133, 23 + 18 * (i - 8))) + QPoint(8, 8); }

QV_cButton* ButtonAt(QWidget& owner, QPoint p) { return dynamic_cast<QV_cButton*>(owner.childAt(p)); }

// Clicks through the window, as the operator does: the press reaches the
// widget under the cursor (or its parent when that one is disabled).
void ClickAt(QWidget& widget, QPoint p) {
  QTest::mouseClick(widget.window()->windowHandle(), Qt::LeftButton, {}, widget.mapTo(widget.window(), p));
}

class ChannelPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    AddGroup("North");
    AddDvr({.group = "North", .name = "Gate", .key = "k-4", .kind = "2"});
    AddDvr({.group = "North", .name = "Yard", .key = "k-16", .kind = "3"});
    OpenFacade();
    four_ = data_->GetInfo("k-4");
    sixteen_ = data_->GetInfo("k-16");
    ASSERT_TRUE(four_ && sixteen_);
  }

  QV_cUserInfo* four_ = nullptr;
  QV_cUserInfo* sixteen_ = nullptr;
};

TEST_F(ChannelPanelTest, OfferedChannelsByKindModeAndState) {
  QWidget host;
  auto* panel = new QV_c16Panel(&host);
  panel->setGeometry(0, 0, 200, 50);
  host.show();
  QV_cAddSlider popup;
  const struct {
    bool fourChannels;
    bool audio;  // the pop-up, else the channel panel
    int mode;
    int status;
    int playData;
    int offered;  // channels 1..offered enabled, the rest disabled
  } table[] = {
      {true, false, 0, 2, 0, 4},      {false, false, 0, 2, 0, 16},  {true, false, 1, 12, 0, 4},
      {false, false, 1, 14, 1, 16},   {true, false, 0, 0, 0, 0},    {false, false, 1, 0, 0, 0},
      {true, true, 0, 4, 0, 4},       {false, true, 0, 14, 0, 16},  {false, true, 0, 2, 0, 0},
      {true, true, 1, 12, 0, 0},      {true, true, 1, 12, 1, 4},    {false, true, 1, 14, 1, 16},
  };
  for (const auto& row : table) {
    QV_cUserInfo* site = row.fourChannels ? four_ : sixteen_;
    site->m_nStatus = row.status;
    site->m_bPlayData = row.playData;
    SCOPED_TRACE(testing::Message() << site->GetLimitCh() << " channels, audio " << row.audio << ", mode "
                                    << row.mode << ", status " << row.status << ", data " << row.playData);
    if (row.audio) {
      popup.SetUserInfo(site, row.mode);
    } else {
      panel->SetUserInfo(site, row.mode);
    }
    for (int i = 0; i < 16; ++i) {
      QV_cButton* button = row.audio ? ButtonAt(popup, AudioButton(i)) : ButtonAt(*panel, PanelButton(i));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->isEnabled(), i < row.offered) << "channel " << i + 1;
    }
  }
  panel->SetUserInfo(nullptr, 0);
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(ButtonAt(*panel, PanelButton(i))->isEnabled());
}

TEST_F(ChannelPanelTest, APressFlipsAChannelOnlyWhenTheSiteAllowsIt) {
  QWidget host;
  auto* panel = new QV_c16Panel(&host);
  panel->setGeometry(0, 0, 200, 50);
  host.resize(200, 50);
  host.show();
  const struct {
    int mode;
    int status;
    int playBack;
    bool flips;
  } table[] = {
      {0, 2, 0, true},  {0, 12, 0, true},  // report up, no live video
      {0, 4, 0, false}, {0, 14, 0, false},  // live video up: the set is fixed
      {1, 12, 0, true}, {1, 12, 1, false},  // playback running: the set is fixed
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << ", status " << row.status << ", playback " << row.playBack);
    four_->m_nStatus = row.status;
    four_->m_bPlayBack = row.playBack;
    four_->m_bLive[1] = 1;
    four_->m_bSearch[1] = 1;
    panel->SetUserInfo(four_, row.mode);
    ClickAt(*panel, PanelButton(1));
    const int flag = row.mode == 0 ? four_->m_bLive[1] : four_->m_bSearch[1];
    EXPECT_EQ(flag, row.flips ? 0 : 1);
  }
  panel->SetUserInfo(nullptr, 0);
}

TEST_F(ChannelPanelTest, AudioChoiceGoesThroughTheFacade) {
  MainProbe mainWnd;
  BusProbe bus;
  QWidget owner;
  owner.resize(300, 300);
  owner.show();
  QV_cAddSlider popup(&owner);
  four_->m_nStatus = 4;
  popup.SetUserInfo(four_, 0);
  popup.ShowAt(&owner, QRect(23, 20, 200, 170));
  ASSERT_TRUE(PumpUntil([&] { return popup.isVisible(); }));
  const QImage on(QString(KARV_PROGRAM_DIR) + "/Icon/021.bmp");
  const QImage off(QString(KARV_PROGRAM_DIR) + "/Icon/020.bmp");
  const auto face = [&](int i) { return popup.grab().toImage().copy(QRect(AudioButton(i) - QPoint(8, 8), QSize(16, 16))); };
  const auto same = [](const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
  };

  ClickAt(popup, AudioButton(2));
  ASSERT_EQ(bus.Count(UM_SELECT_AUDIO), 1);
  EXPECT_EQ(four_->m_bLiveEcho[2], 1);
  EXPECT_TRUE(same(face(2), on));
  ClickAt(popup, AudioButton(0));  // the sound moves to channel 1
  EXPECT_EQ(four_->m_bLiveEcho[0], 1);
  EXPECT_EQ(four_->m_bLiveEcho[2], 0);
  EXPECT_TRUE(same(face(0), on));
  EXPECT_TRUE(same(face(2), off));
  SaveShot(popup.grab().toImage(), "audio_popup");

  // Playback mode binds the playback flags.
  four_->m_bPlayData = 1;
  popup.SetUserInfo(four_, 1);
  ClickAt(popup, AudioButton(3));
  EXPECT_EQ(four_->m_bSearchEcho[3], 1);
  EXPECT_EQ(four_->m_bLiveEcho[0], 0);

  // A click between the columns asks the main window to close it; one on a
  // disabled button's place inside a column does not.
  ClickAt(popup, AudioButton(5));  // channel 6: the site has 4
  EXPECT_TRUE(mainWnd.heard.empty());
  ClickAt(popup, QPoint(90, 60));
  ASSERT_EQ(mainWnd.heard.size(), 1u);
  EXPECT_EQ(mainWnd.heard[0].msg, UINT(UM_AUDIO_POPUP));
  EXPECT_EQ(mainWnd.heard[0].w, AsWParam(four_));
  EXPECT_EQ(mainWnd.heard[0].l, 1);

  // Unbound, its buttons are inert.
  popup.SetUserInfo(four_, -1);
  bus.Clear();
  QV_cUserDB::QVMessage(UM_BTN_AUDIO_CH_02, UM_BTN_AUDIO_CH_02, 0);
  EXPECT_EQ(bus.Count(UM_SELECT_AUDIO), 0);
  EXPECT_EQ(four_->m_bLiveEcho[1], 0);
  EXPECT_EQ(four_->m_bSearchEcho[1], 0);
}

}  // namespace
