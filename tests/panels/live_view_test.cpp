// The Live page on its real controls: what it enables for each site state
// and camera, the camera pad's lines to a simulated DVR, the PTZ target, and
// nothing sent while nobody is logged on.
#include <QCheckBox>
#include <QTest>

#include "QV_cLiveView.h"
#include "button/QV_cButton.h"
#include "color_ref.h"
#include "panel_fixture.h"
#include "pump.h"
#include "shots.h"

namespace {

using dvrsim::ConnectionKind;

// Centres of the page's controls.
const QPoint kConnect(37, 42), kDisconnect(92, 42), kVolumeDown(138, 43), kVolumeUp(218, 43), kAudio(120, 150),
    kRecordBox(27, 158), kZoomLeft(38, 251), kPadLeft(50, 422);

class LiveViewTest : public PanelTest {
 protected:
  void OpenPage(int port = 1) {
    AddGroup("North");
    AddDvr({.group = "North", .name = "Gate", .key = "k-gate", .port = port});
    OpenFacade();
    site_ = data_->GetInfo("k-gate");
    page_ = new QV_cLiveView(data_.get(), &host_);
    page_->setGeometry(0, 0, 240, 490);
    host_.resize(240, 490);
    host_.show();
  }
  void TearDown() override {
    if (site_) site_->DisConnect(0);
    delete page_;
    PanelTest::TearDown();
  }

  void SelectGate() { QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0); }
  bool Enabled(QPoint p) { return page_->childAt(p) && page_->childAt(p)->isEnabled(); }
  // A press and release through the window, as the operator does it.
  void Click(QPoint p) {
    QTest::mousePress(host_.windowHandle(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(host_.windowHandle(), Qt::LeftButton, {}, p);
  }
  static void SetPtz(QV_cUserInfo* site, int camera, int ptz) {
    QV_cUserDB::cs_EnterCamera();
    site->m_CameraInfo[std::size_t(camera)].ptz = std::uint8_t(ptz);
    QV_cUserDB::cs_LeaveCamera();
  }

  QWidget host_;
  QV_cLiveView* page_ = nullptr;
  QV_cUserInfo* site_ = nullptr;
};

TEST_F(LiveViewTest, ControlsFollowStatusAndCamera) {
  OpenPage();
  SelectGate();
  ASSERT_EQ(page_->GetDvr(), site_);
  const struct {
    int status;
    int ptz;  // camera 0 can be steered
    bool liveChannels;
    bool connect, disconnect, volume, box, audio, camera;
  } table[] = {
      {0, 1, true, false, false, false, false, false, false},
      {2, 0, true, true, false, true, true, false, false},
      {2, 1, true, true, false, true, true, false, false},  // steering needs live video
      {2, 0, false, false, false, true, true, false, false},  // no live channel chosen
      {4, 0, true, false, true, true, true, true, false},
      {4, 1, true, false, true, true, true, true, true},
      {12, 1, true, true, false, true, true, false, false},
      {14, 1, true, false, true, true, true, true, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << "status " << row.status << ", ptz " << row.ptz << ", channels " << row.liveChannels);
    site_->m_nStatus = row.status;
    for (auto& flag : site_->m_bLive) flag = row.liveChannels ? 1 : 0;
    SetPtz(site_, 0, row.ptz);
    QV_cUserDB::QVMessage(UM_DVR_STATUS, WPARAM(site_->GetID()), row.status);
    QV_cUserDB::QVMessage(UM_PTZ_TARGET, 0, 0);  // camera information arrived
    EXPECT_EQ(Enabled(kConnect), row.connect);
    EXPECT_EQ(Enabled(kDisconnect), row.disconnect);
    EXPECT_EQ(Enabled(kVolumeDown), row.volume);
    EXPECT_EQ(Enabled(kVolumeUp), row.volume);
    EXPECT_EQ(Enabled(kRecordBox), row.box);
    EXPECT_EQ(Enabled(kAudio), row.audio);
    EXPECT_EQ(Enabled(kZoomLeft), row.camera);
    EXPECT_EQ(Enabled(kPadLeft), row.camera);
    EXPECT_EQ(page_->GetPtz(), row.camera ? 1 : 0);
    // The zoom bar's mark at 50: orange while the lens buttons work, brown otherwise.
    EXPECT_EQ(page_->grab().toImage().pixelColor(57 + 37, 250), ToQColor(row.camera ? RGB(255, 128, 64) : RGB(66, 21, 0)));
  }

  // The live-recording box sets the site's flag.
  site_->m_nStatus = 2;
  QV_cUserDB::QVMessage(UM_DVR_STATUS, WPARAM(site_->GetID()), 2);
  ASSERT_EQ(site_->GetLiveSave(), 0);
  Click(kRecordBox);
  EXPECT_EQ(site_->GetLiveSave(), 1);
  Click(kRecordBox);
  EXPECT_EQ(site_->GetLiveSave(), 0);

  // A group row leaves the page without a site: everything off, no value marks.
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, -1);
  EXPECT_EQ(page_->GetDvr(), nullptr);
  for (QPoint p : {kConnect, kDisconnect, kVolumeUp, kRecordBox, kAudio, kZoomLeft, kPadLeft}) EXPECT_FALSE(Enabled(p));
  EXPECT_EQ(page_->grab().toImage().pixelColor(57 + 37, 250), ToQColor(RGB(58, 58, 58)));
  site_->m_nStatus = 0;
}

TEST_F(LiveViewTest, PadSendsItsLinesAndEveryReleaseStopsTheCamera) {
  auto dvr = StartDvr(4, /*live=*/true);
  dvr->SetPtz(0, true);
  OpenPage(dvr->Port());
  BusProbe bus;
  SelectGate();
  site_->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site_->GetStatus() == 2 && site_->m_nPending == -1; }));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(kConnect); }));
  Click(kConnect);  // live video through the page's own button
  // The page has heard the status: its own refresh would drop the target.
  ASSERT_TRUE(PumpUntil([&] { return site_->GetStatus() == 4 && Enabled(kDisconnect); }));
  EXPECT_FALSE(Enabled(kPadLeft)) << "no camera targeted yet";
  QV_cUserDB::QVMessage(UM_PTZ_TARGET, 0, 0);
  ASSERT_TRUE(Enabled(kPadLeft));
  SaveShot(page_->grab().toImage(), "live_tab");

  const auto lines = [&] { return dvr->ReceivedLines(ConnectionKind::Report); };
  const struct {
    QPoint at;
    const char* line;
  } pad[] = {
      {{50, 422}, "!preview ptz -o 1\n"},  {{187, 422}, "!preview ptz -o 2\n"}, {{119, 389}, "!preview ptz -o 3\n"},
      {{119, 455}, "!preview ptz -o 4\n"}, {{82, 402}, "!preview ptz -o 5\n"},  {{156, 402}, "!preview ptz -o 6\n"},
      {{82, 442}, "!preview ptz -o 7\n"},  {{156, 442}, "!preview ptz -o 8\n"}, {{153, 251}, "!preview ptz -o 9\n"},
      {{38, 251}, "!preview ptz -o 10\n"}, {{38, 326}, "!preview ptz -o 11\n"}, {{153, 326}, "!preview ptz -o 12\n"},
  };
  std::vector<std::string> expected;
  for (const auto& button : pad) {
    Click(button.at);
    expected.push_back(button.line);
    expected.push_back("!preview ptz -o 0\n");
  }
  // The release of any image button stops the camera, the volume's included.
  Click(kVolumeUp);
  expected.push_back("!preview ptz -o 0\n");
  // A greyed button takes no click, so its release stops nothing: the next
  // stop line is the volume's again.
  ASSERT_FALSE(Enabled(kConnect));
  Click(kConnect);
  Click(kVolumeUp);
  expected.push_back("!preview ptz -o 0\n");
  // The lines of one connection arrive in the order they were sent.
  const auto tail = [&] {
    const auto all = lines();
    return all.size() < expected.size() ? all : std::vector<std::string>(all.end() - long(expected.size()), all.end());
  };
  PumpUntil([&] { return tail() == expected; });
  EXPECT_EQ(tail(), expected);

  // A focused live window of channel 2 makes camera 2 the target.
  BusProbe window;
  site_->Set264_Live(&window, 2);
  QPoint focus(site_->GetID(), 2);
  QV_cUserDB::QVMessage(UM_FOCUS_CHANNEL, AsWParam(static_cast<MessageWindow*>(&window)), AsLParam(&focus));
  EXPECT_EQ(page_->GetDvr(), site_);
  EXPECT_EQ(site_->m_nPtzCh, 2);
  EXPECT_TRUE(dvr->WaitForLine(ConnectionKind::Report, "!preview ptz -c 2\n"));
  EXPECT_FALSE(Enabled(kPadLeft)) << "camera 2 cannot be steered";
  site_->Set264_Live(nullptr, 2);

  // Disconnecting live marks the site closed by the operator.
  QV_cUserDB::QVMessage(UM_PTZ_TARGET, 0, 0);
  Click(kDisconnect);
  EXPECT_TRUE(PumpUntil([&] { return site_->GetStatus() == 2; }));
  EXPECT_EQ(site_->m_bLiveClosed, 1);
  EXPECT_FALSE(Enabled(kPadLeft));

  // Logged off, the page drops its site and sends nothing.
  LogOnAs(3);
  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
  EXPECT_EQ(page_->GetDvr(), nullptr);
  SelectGate();
  EXPECT_EQ(page_->GetDvr(), nullptr);
  // A keep-alive line sent after everything before: what follows it is new.
  site_->SendData(0, "-------\n");
  ASSERT_TRUE(PumpUntil([&] { return lines().back() == "-------\n"; }));
  const std::size_t settled = lines().size();
  QV_cUserDB::QVMessage(UM_BTN_PTZ_LEFT, UM_BTN_PTZ_LEFT, 0);
  QV_cUserDB::QVMessage(UM_BUTTON_RELEASED, 0, 0);
  QV_cUserDB::QVMessage(UM_BTN_START, UM_BTN_START, 0);
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(lines().size(), settled);
  EXPECT_EQ(site_->GetStatus(), 2) << "live video not started";
}

}  // namespace
