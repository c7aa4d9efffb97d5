// The Live and Search pages inside the side panel: buttons they share act
// only on the visible page, and a search runs end to end against the DVR
// simulator: day query, hour click, minute query, minute click, play with
// pictures in real playback windows, stop, and the maps asked for again.
// The second tries: the Live page after logging out and on, and a playback
// that ran to its end played again.
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>

#include "QV_cCalender.h"
#include "QV_cConnectView.h"
#include "QV_cControlDlg.h"
#include "QV_cLiveView.h"
#include "QV_cSearchView.h"
#include "QV_cTabView.h"
#include "color_ref.h"
#include "panel_fixture.h"
#include "pump.h"
#include "search_bars.h"
#include "shots.h"
#include "tree_rows.h"
#include "ui_thread.h"
#include "window/QV_c264Wnd.h"

namespace {

using namespace std::chrono_literals;
using dvrsim::ConnectionKind;

const QPoint kPlay(37, 42), kStop(92, 42), kVolumeUp(218, 43), kAudio(120, 150), kSaveBox(27, 158),
    kPadLeft(50, 422);
// Centre of channel button i (0-based) of a page's channel panel.
QPoint ChannelButton(int i) { return {36 + 24 * i, 97}; }
const QColor kGreen = ToQColor(RGB(0, 160, 0));
const QColor kGrey = ToQColor(RGB(58, 58, 58));
const QColor kOrange = ToQColor(RGB(255, 128, 64));

// Plays the grid view's part for playbacks: a video window per enabled
// playback channel while a playback runs.
class PlaybackGrid : public QWidget, public QV_cRegedit {
 public:
  PlaybackGrid() {
    resize(720, 480);
    show();
    OnInitDialog();
  }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_PLAYBACK_STOPPED) windows.clear();
    if (msg != UM_ADD_DVR_WINDOWS || lParam == 0 || wParam < WPARAM(QV_cUserInfo::kPlaybackSel)) return 0;
    auto* site = FromParam<QV_cUserInfo>(lParam);
    for (int n = 0; n < site->GetVideoChCount(int(wParam)); ++n) {
      auto wnd = std::make_unique<QV_c264Wnd>(this);
      wnd->SetInfo(site);
      wnd->InitWnd(0);
      wnd->SetSubID(site->GetChID(int(wParam), n));
      wnd->InitEnvironment(int(wParam), QString(KARV_PROGRAM_DIR) + "/");
      wnd->setGeometry(360 * (n % 2), 240 * (n / 2), 352, 240);
      wnd->SetType(QV_c264Wnd::kStreamMode, this);
      wnd->show();
      site->Set264_Search(wnd.get(), n);
      windows.push_back(std::move(wnd));
    }
    return 0;
  }
  std::vector<std::unique_ptr<QV_c264Wnd>> windows;
};

// The main frame's part: the search page hears when playback data starts,
// and the audio pop-up requests are kept.
struct MainFrame : MessageWindow {
  MainFrame() { QV_cUserDB::SetMainWnd(this); }
  ~MainFrame() override { QV_cUserDB::SetMainWnd(nullptr); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    heard.push_back({msg, w, l});
    if (msg == UM_PLAYBACK_DATA_STARTED && searchPage) SendTo(searchPage, UM_DVR_STATUS, w, 0);
    return 0;
  }
  int Count(UINT msg) const {
    return int(std::count_if(heard.begin(), heard.end(), [&](const QV_sHeard& h) { return h.msg == msg; }));
  }
  std::vector<QV_sHeard> heard;
  QV_cSearchView* searchPage = nullptr;
};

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

void SetBits(dvrproto::AvailabilityMap& map, int first, int last) {
  for (int bit = first; bit <= last; ++bit) map.bytes[std::size_t(bit / 8)] |= std::uint8_t(1 << (bit % 8));
}

class PanelPagesTest : public PanelTest {
 protected:
  void OpenPanel(int port) {
    AddGroup("North");
    AddDvr({.group = "North", .name = "Gate", .key = "k-gate", .port = port});
    OpenFacade();
    site_ = data_->GetInfo("k-gate");
    panel_ = new QV_cControlDlg;
    panel_->SetUpdateDataWnd(data_.get());
    panel_->Create(&host_);
    panel_->setGeometry(0, 0, 250, 900);
    host_.resize(250, 900);
    host_.show();
    main_.searchPage = panel_->GetSearchView();
    QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);
  }
  void TearDown() override {
    if (site_) site_->DisConnect(0);
    delete panel_;
    grid_.reset();
    QV_cUserInfo::SetVolumn(50);
    PanelTest::TearDown();
  }
  void ChooseTab(int tab) {
    QV_cTabView* tabs = panel_->GetTabView();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->TabRights()[std::size_t(tab)] - 6, 10));
  }
  // A press and release through the window on a point of page.
  void Click(QWidget* page, QPoint p) {
    const QPoint at = page->mapTo(&host_, p);
    QTest::mousePress(host_.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(host_.windowHandle(), Qt::LeftButton, {}, at);
  }
  static QColor At(QWidget* page, QPoint p) { return page->grab().toImage().pixelColor(p); }
  static bool Enabled(QWidget* page, QPoint p) { return page->childAt(p) && page->childAt(p)->isEnabled(); }
  // A click on the tree's row of DVR n of group, as the operator selects it.
  void ClickTreeRow(int group, int n) {
    QV_cConnectView* tree = panel_->GetConnectView();
    for (int row = 0; row < tree->GetRowCount(); ++row) {
      int g = -1, i = -2;
      tree->RowToItem(row, &g, &i);
      if (g == group && i == n) return Click(tree, {60, (row - tree->GetTopRow()) * TreeRows::kRowHeight + 10});
    }
    ADD_FAILURE() << "no tree row for " << group << "/" << n;
  }

  QWidget host_;
  MainFrame main_;
  QV_cControlDlg* panel_ = nullptr;
  QV_cUserInfo* site_ = nullptr;
  std::unique_ptr<PlaybackGrid> grid_;
};

TEST_F(PanelPagesTest, SharedButtonsActOnlyOnTheVisiblePage) {
  OpenPanel(1);  // nothing listens there: a live connect would be counted as failed
  QV_cSearchView* search = panel_->GetSearchView();
  QV_cLiveView* live = panel_->GetLiveView();
  site_->m_nStatus = 12;
  site_->m_nStartHour = 10;
  site_->m_nStartMinute = 30;
  site_->m_bPlayData = 1;
  QV_cUserDB::QVMessage(UM_DVR_STATUS, WPARAM(site_->GetID()), 12);
  ChooseTab(2);
  ASSERT_TRUE(search->isVisible());
  ASSERT_FALSE(live->isVisible());

  // Volume up on the search page changes the shared volume once; both wedges show it.
  QV_cUserInfo::SetVolumn(50);
  EXPECT_EQ(At(search, {179, 49}), kGrey);
  Click(search, kVolumeUp);
  EXPECT_EQ(QV_cUserInfo::GetVolumn(), 55);
  EXPECT_EQ(At(search, {179, 49}), kGreen);
  EXPECT_EQ(At(live, {179, 49}), kGreen);

  // The audio request asks for the playback pop-up, and only once.
  Click(search, kAudio);
  ASSERT_EQ(main_.Count(UM_AUDIO_POPUP), 1);
  EXPECT_EQ(main_.heard.back().l, 1);

  // Play on the search page asks for a playback and never connects live.
  site_->m_bPlayData = 0;
  Click(search, kPlay);
  EXPECT_EQ(site_->m_bPendingPlay, 1) << "waits for the search connection";
  PumpUntil([] { return false; }, 300ms);
  EXPECT_EQ(site_->m_nConnectFail, 0);
  EXPECT_EQ(site_->m_nPending, -1);
  site_->m_bPendingPlay = 0;
  site_->m_nStatus = 0;
}

TEST_F(PanelPagesTest, SearchAndPlayBackEndToEnd) {
  const QDate today = QDate::currentDate();
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
  for (int ch = 0; ch < 4; ++ch) config.channel.push_back({.stream = stream, .rateCode = 1, .playbackSeconds = 60});
  SetBits(config.hourMap, 107, 117);    // 10:00 to about 11:00
  SetBits(config.minuteMap, 128, 171);  // minutes 30 to 40
  config.dayMask = 1u << (today.day() - 1);
  dvrsim::DvrSimulator dvr(config);
  dvr.Start();
  grid_ = std::make_unique<PlaybackGrid>();
  OpenPanel(dvr.Port());
  QV_cSearchView* search = panel_->GetSearchView();
  // The commands on the search connection, without the keep-alive's lines.
  const auto lines = [&] {
    auto received = dvr.ReceivedLines(ConnectionKind::Search);
    std::erase(received, std::string("-------\n"));
    return received;
  };
  const auto dayQuery = [](const QDate& d) {
    return "search -c -1 " + std::to_string(d.year()) + " " + std::to_string(d.month()) + " " + std::to_string(d.day()) + "\n";
  };
  const QDate picked = today.addDays(1);
  const std::string minuteQuery = dayQuery(picked).substr(0, dayQuery(picked).size() - 1) + " 10\n";

  site_->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site_->GetStatus() == 2 && site_->m_nPending == -1; }));
  // Choosing the tab asks for the day: the search connection opens and sends it.
  ChooseTab(2);
  ASSERT_TRUE(PumpUntil([&] { return site_->m_pHourMap.size() == 32 && site_->GetStatus() == 12; }));
  EXPECT_EQ(lines(), (std::vector<std::string>{"login admin 1234 \n", dayQuery(today)}));
  EXPECT_EQ(site_->m_dwDayMask, config.dayMask);
  const QCalendarWidget* month = search->GetCalendar()->Calendar();
  EXPECT_EQ(month->dateTextFormat(today).fontWeight(), QFont::Bold);
  // With the connection up and no hour chosen the query is only prepared.
  search->SendSearchQuery();
  PumpUntil([] { return false; }, 200ms);
  EXPECT_EQ(lines().size(), 2u);

  // Another day picked in the drop-down calendar is asked for at once.
  Click(search, {178, 226});
  ASSERT_TRUE(PumpUntil([&] { return search->GetCalendar()->isVisible(); }));
  auto* days = month->findChild<QTableView*>("qt_calendar_calendarview");
  QTest::keyClick(days, Qt::Key_Right);
  QTest::keyClick(days, Qt::Key_Return);
  EXPECT_FALSE(search->GetCalendar()->isVisible());
  EXPECT_TRUE(site_->m_pHourMap.empty()) << "a new date clears the maps";
  ASSERT_TRUE(PumpUntil([&] { return site_->m_pHourMap.size() == 32; }));
  EXPECT_EQ(lines().back(), dayQuery(picked));

  // An hour click asks for that hour's minutes.
  EXPECT_EQ(At(search, {40, 300}), kGrey);
  EXPECT_EQ(At(search, {40, 359}), kOrange);
  Click(search, {40, 358});
  EXPECT_EQ(site_->m_nStartHour, 10);
  ASSERT_TRUE(PumpUntil([&] { return site_->m_pMinuteMap.size() == 32; }));
  EXPECT_EQ(lines().back(), minuteQuery);
  EXPECT_FALSE(search->childAt(kPlay)->isEnabled()) << "no minute chosen yet";
  Click(search, {90, 374});
  EXPECT_EQ(site_->m_nStartMinute, 30);
  ASSERT_TRUE(search->childAt(kPlay)->isEnabled());
  EXPECT_EQ(At(search, {90, 389}), kOrange);
  SaveShot(search->grab().toImage(), "search_tab");

  // Play: pictures arrive in the playback windows.
  Click(search, kPlay);
  ASSERT_TRUE(PumpUntil([&] { return grid_->windows.size() == 4; }));
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (auto& wnd : grid_->windows) {
          if (wnd->GetStats().shown < 3) return false;
        }
        return true;
      },
      20s));
  for (auto& wnd : grid_->windows) EXPECT_GT(LitShare(wnd->grab().toImage()), 0.3);
  SaveShot(grid_->grab().toImage(), "search_playback");
  ASSERT_TRUE(PumpUntil([&] { return search->childAt(kStop)->isEnabled(); })) << "stop once data flows";
  EXPECT_FALSE(search->childAt(kPlay)->isEnabled());

  // Stop: both maps come back for the hour where the playback started.
  Click(search, kStop);
  EXPECT_EQ(site_->GetPlayBack(), 0);
  EXPECT_TRUE(grid_->windows.empty());
  ASSERT_TRUE(PumpUntil([&] { return site_->m_pHourMap.size() == 32 && site_->m_pMinuteMap.size() == 32; }));
  const auto after = lines();
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[after.size() - 2], dayQuery(picked));
  EXPECT_EQ(after.back(), minuteQuery);
  EXPECT_EQ(At(search, {40, 359}), kOrange);
  EXPECT_EQ(At(search, {90, 389}), kOrange);
  EXPECT_TRUE(search->childAt(kPlay)->isEnabled()) << "the same start again";

  ChooseTab(1);
  SaveShot(host_.grab().toImage(), "control_panel_live");
}

// Logged out and on again with a DVR selected: the Live page takes that DVR
// again, with the camera it steered, and every control works.
TEST_F(PanelPagesTest, LivePageTakesTheSelectedDvrAgainAfterLoggingBackOn) {
  auto dvr = StartDvr(4, /*live=*/true);
  dvr->SetPtz(0, true);
  OpenPanel(dvr->Port());
  QV_cLiveView* live = panel_->GetLiveView();
  ClickTreeRow(1, 0);
  site_->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site_->GetStatus() == 2 && site_->m_nPending == -1; }));
  ChooseTab(1);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(live, kPlay); }));
  Click(live, kPlay);
  ASSERT_TRUE(PumpUntil([&] { return site_->GetStatus() == 4 && Enabled(live, kStop); }));
  // The operator clicks the cell of channel 1: its camera is steered.
  BusProbe cell;
  site_->Set264_Live(&cell, 0);
  QPoint focus(site_->GetID(), 0);
  QV_cUserDB::QVMessage(UM_FOCUS_CHANNEL, AsWParam(static_cast<MessageWindow*>(&cell)), AsLParam(&focus));
  ASSERT_TRUE(Enabled(live, kPadLeft));

  LogOnAs(3);
  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 0, 0);
  EXPECT_EQ(live->GetDvr(), nullptr) << "the page empties while nobody is logged on";
  for (QPoint p : {kStop, kSaveBox, kPadLeft, ChannelButton(0)}) EXPECT_FALSE(Enabled(live, p));

  LogOnAs(0);
  QV_cUserDB::QVMessage(UM_LOGON_CHANGED, 1, 0);
  ASSERT_EQ(live->GetDvr(), site_);
  for (QPoint p : {kStop, kSaveBox, kPadLeft, ChannelButton(0), ChannelButton(3)}) EXPECT_TRUE(Enabled(live, p));
  SaveShot(live->grab().toImage(), "live_tab_after_log_on");

  // The controls act: the pad steers; Stop, a channel switched off, Play.
  Click(live, kPadLeft);
  EXPECT_TRUE(dvr->WaitForLine(ConnectionKind::Report, "!preview ptz -o 1\n"));
  Click(live, kStop);
  ASSERT_TRUE(PumpUntil([&] { return site_->GetStatus() == 2 && Enabled(live, kPlay); }));
  Click(live, ChannelButton(3));
  EXPECT_EQ(site_->m_bLive[3], 0);
  Click(live, kPlay);
  EXPECT_TRUE(PumpUntil([&] {
    const auto lines = dvr->ReceivedLines(ConnectionKind::Live);
    return std::count(lines.begin(), lines.end(), "view -X -S -A -m 7\n") == 1;
  })) << "live again, channels 1 to 3";
  site_->Set264_Live(nullptr, 0);
}

// A playback whose data ends switches each ended channel off for the rest of
// it; the stop brings back the channels the operator chose, so Play works
// again with the same channels.
TEST_F(PanelPagesTest, PlaybackToTheEndThenPlayAgainWithTheSameChannels) {
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
  for (int ch = 0; ch < 4; ++ch) config.channel.push_back({.stream = stream, .rateCode = 1, .playbackSeconds = 2});
  config.hourMap.bytes.fill(0xFF);
  config.minuteMap.bytes.fill(0xFF);
  dvrsim::DvrSimulator dvr(config);
  dvr.Start();
  grid_ = std::make_unique<PlaybackGrid>();
  OpenPanel(dvr.Port());
  QV_cSearchView* search = panel_->GetSearchView();
  site_->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site_->GetStatus() == 2 && site_->m_nPending == -1; }));
  ChooseTab(2);
  ASSERT_TRUE(PumpUntil([&] { return site_->m_pHourMap.size() == 32 && site_->GetStatus() == 12; }));
  Click(search, search_bars::HourMark(10).center());
  ASSERT_TRUE(PumpUntil([&] { return site_->m_pMinuteMap.size() == 32; }));
  Click(search, search_bars::MinuteMark(30).center());
  // Channels 1 and 3 of the four.
  Click(search, ChannelButton(1));
  Click(search, ChannelButton(3));
  const std::vector<int> chosen{1, 0, 1, 0};
  const auto playbackChannels = [&] {
    std::vector<int> flags;
    for (int ch = 0; ch < 4; ++ch) flags.push_back(site_->m_bSearch[ch]);
    return flags;
  };
  ASSERT_EQ(playbackChannels(), chosen);

  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(testing::Message() << "playback " << pass);
    ASSERT_TRUE(Enabled(search, kPlay));
    Click(search, kPlay);
    EXPECT_EQ(grid_->windows.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(search, kStop); })) << "data flows";
    // Both channels end: each is switched off, and nothing more is asked for.
    ASSERT_TRUE(PumpUntil([&] { return site_->GetVideoChCount(QV_cUserInfo::kPlaybackSel) == 0; }, 30s));
    EXPECT_FALSE(Enabled(search, kPlay));
    Click(search, kStop);
    EXPECT_EQ(playbackChannels(), chosen) << "the chosen channels are back";
    EXPECT_TRUE(grid_->windows.empty());
    EXPECT_TRUE(Enabled(search, kPlay)) << "the same start again";
  }
}

}  // namespace
