// The Search page: the arithmetic of its bars and read-out, and its handling
// of query answers, which are kept by the site that asked and shown only for
// the selected one.
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>

#include "QV_cCalender.h"
#include "QV_cSearchView.h"
#include "color_ref.h"
#include "panel_fixture.h"
#include "pump.h"
#include "reply_records.h"
#include "search_bars.h"
#include "wire_bytes.h"

namespace {

using namespace search_bars;

TEST(SearchBarsTest, PointsOnTheBarsGiveHoursAndMinutes) {
  const struct {
    QPoint at;
    bool hourBar, minuteBar;
    int hour, minute;  // from y
  } table[] = {
      {{40, 276}, true, false, 0, 0},    {{40, 469}, true, false, 23, 59},  {{90, 300}, false, true, 3, 7},
      {{40, 470}, false, false, 23, 59}, {{55, 300}, false, false, 3, 7},   {{25, 300}, false, false, 3, 7},
      {{75, 300}, false, false, 3, 7},   {{104, 275}, false, false, 0, 0},  {{26, 358}, true, false, 10, 25},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << row.at.x() << "," << row.at.y());
    EXPECT_EQ(InHourBar(row.at), row.hourBar);
    EXPECT_EQ(InMinuteBar(row.at), row.minuteBar);
    EXPECT_EQ(HourAt(row.at.y()), row.hour);
    EXPECT_EQ(MinuteAt(row.at.y()), row.minute);
  }
}

TEST(SearchBarsTest, RunsOfRecordedTime) {
  std::vector<std::uint8_t> map(32, 0);
  map[0] = 0b0000'0111;  // bits 0-2
  map[1] = 0b1000'0000;  // bit 15
  map[31] = 0b1100'0000;  // bits 254-255: closed by the end of the map
  const auto runs = MapRuns(map);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].top, 277);
  EXPECT_EQ(runs[0].bottom, BitY(2));
  EXPECT_EQ(runs[1].top, BitY(14));
  EXPECT_EQ(runs[1].bottom, BitY(15));
  EXPECT_EQ(runs[2].top, BitY(253));
  EXPECT_EQ(runs[2].bottom, 468);
  EXPECT_TRUE(MapRuns({}).empty());
  EXPECT_EQ(HourMark(23), QRect(28, 461, 22, 8));
  EXPECT_EQ(MinuteMark(59), QRect(78, 465, 22, 3));
}

TEST(SearchBarsTest, ReadOut) {
  const struct {
    ReadOutState state;
    const char* text;
  } table[] = {
      {{.blink = true}, "[ -- : -- ]"},
      {{.blink = false}, "[    :    ]"},
      {{.blink = false, .startHour = 7}, "[ 07 :    ]"},
      {{.blink = true, .startHour = 7, .startMinute = 5}, "[ 07 : 05 ]"},
      {{.blink = false, .startHour = 7, .hourHover = true, .hoverHour = 9}, "[ 09 :    ]"},
      {{.blink = false, .startHour = 7, .minuteHover = true, .hoverMinute = 42}, "[ 07 : 42 ]"},
      {{.blink = false, .hourHover = true, .hoverHour = -1}, "[ -- :    ]"},
  };
  for (const auto& row : table) EXPECT_EQ(ReadOut(row.state), row.text);
  EXPECT_EQ(QueryLine(QDate(2009, 11, 3), -1), "search -c -1 2009 11 3\n");
  EXPECT_EQ(QueryLine(QDate(2009, 11, 3), 14), "search -c -1 2009 11 3 14\n");
}

class SearchViewTest : public PanelTest {
 protected:
  // The gate at gatePort (port 1 refuses at once), the pier refusing.
  void OpenPage(int gatePort = 1) {
    AddGroup("North");
    AddDvr({.group = "North", .name = "Gate", .key = "k-gate", .port = gatePort});
    AddDvr({.group = "North", .name = "Pier", .key = "k-pier"});
    OpenFacade();
    gate_ = data_->GetInfo("k-gate");
    pier_ = data_->GetInfo("k-pier");
    page_ = new QV_cSearchView(data_.get(), &host_);
    page_->setGeometry(0, 0, 240, 490);
    host_.resize(240, 490);
    host_.show();
    calendar_ = page_->GetCalendar()->Calendar();
  }
  void TearDown() override {
    if (gate_) gate_->DisConnect(0);
    delete page_;
    PanelTest::TearDown();
  }

  // An answer from site's search connection.
  void Answer(QV_cUserInfo* site, std::size_t payloadLength, std::int32_t code = dvrsim::kCodeQueryReply) {
    std::vector<std::uint8_t> payload(payloadLength, 0xFF);  // every bit of the map set
    if (payloadLength >= 40) dvrproto::WriteLe32(payload, 32, dayMask_);
    const auto bytes = dvrsim::Reply(dvrsim::kResultReply, code, payload);
    const QV_sSearchReply reply{site, std::uint32_t(payloadLength), bytes.data()};
    QV_cUserDB::QVMessage(UM_SEARCH_REPLY, payloadLength, AsLParam(&reply));
  }
  bool Bold(int day) const {
    return calendar_->dateTextFormat(QDate(calendar_->yearShown(), calendar_->monthShown(), day)).fontWeight() ==
           QFont::Bold;
  }
  QColor HourBarAt(int y) { return page_->grab().toImage().pixelColor(40, y); }

  QWidget host_;
  QV_cSearchView* page_ = nullptr;
  QCalendarWidget* calendar_ = nullptr;
  QV_cUserInfo* gate_ = nullptr;
  QV_cUserInfo* pier_ = nullptr;
  std::uint32_t dayMask_ = 1u << 4;  // day 5
};

TEST_F(SearchViewTest, AnswersAreKeptByTheSiteThatAsked) {
  OpenPage();
  BusProbe bus;
  for (QV_cUserInfo* site : {gate_, pier_}) {
    site->m_nStatus = 12;
    site->m_nDayMaskYear = calendar_->yearShown();
    site->m_nDayMaskMonth = calendar_->monthShown();
  }
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);
  ASSERT_EQ(page_->GetDvr(), gate_);
  // Before any map the bars take no clicks.
  QTest::mouseClick(page_, Qt::LeftButton, {}, QPoint(40, 300));
  EXPECT_EQ(gate_->m_nStartHour, -1);
  EXPECT_EQ(bus.Count(UM_BUSY_BEGIN), 0);

  const QColor grey = ToQColor(RGB(58, 58, 58)), orange = ToQColor(RGB(255, 128, 64));
  const struct {
    QV_cUserInfo* sender;
    int step;
    std::size_t length;
    std::int32_t code;
    int status;
    bool kept;
    std::uint32_t mask;  // the sender's day mask afterwards
    bool bold;          // day 5 bold on the page (the gate's month)
  } table[] = {
      {gate_, 0, 40, 0, 12, true, 1u << 4, true},
      {gate_, 0, 36, 0, 12, true, 0, false},       // not a day answer: no days
      {gate_, 0, 40, 0, 12, true, 1u << 4, true},
      {gate_, 0, 260, 0, 12, false, 1u << 4, true},  // too long for an answer
      {gate_, 0, 31, 0, 12, false, 1u << 4, true},   // shorter than a map
      {gate_, 0, 64, 100, 12, false, 1u << 4, true},  // a late channel table of a playback
      {gate_, 0, 40, 0, 4, false, 1u << 4, true},     // no search connection
      {pier_, 0, 36, 0, 12, true, 0, true},          // another site's: kept there, not shown
      {gate_, 1, 32, 0, 12, true, 1u << 4, true},    // a minute map
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << row.sender->m_strName.toStdString() << " step " << row.step << ", "
                                    << row.length << " bytes, code " << row.code << ", status " << row.status);
    for (QV_cUserInfo* site : {gate_, pier_}) {
      site->m_pHourMap.clear();
      site->m_pMinuteMap.clear();
    }
    row.sender->m_nSearchStep = row.step;
    row.sender->m_nStatus = row.status;
    bus.Clear();
    Answer(row.sender, row.length, row.code);
    auto& stored = row.step == 0 ? row.sender->m_pHourMap : row.sender->m_pMinuteMap;
    EXPECT_EQ(stored.size(), row.kept ? 32u : 0u);
    EXPECT_EQ(bus.Count(UM_BUSY_END), row.kept ? 1 : 0);
    EXPECT_EQ(row.sender->m_dwDayMask, row.mask);
    EXPECT_EQ(Bold(5), row.bold);
    EXPECT_TRUE(gate_->m_pHourMap.empty() || HourBarAt(300) == orange);
    if (row.sender == pier_) {
      EXPECT_EQ(HourBarAt(300), grey) << "the gate's bar shows no other site's map";
    }
    row.sender->m_nStatus = 12;
  }

  // The day mask is bold only while its month is shown.
  calendar_->setCurrentPage(calendar_->yearShown() + 1, 1);
  QV_cUserDB::QVMessage(UM_ADD_DVR_WINDOWS, 0, 0);  // any refresh
  EXPECT_FALSE(Bold(5));

  // Each site keeps its maps across a change of selection.
  gate_->m_nSearchStep = 0;
  Answer(gate_, 40);
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 1);
  EXPECT_EQ(HourBarAt(300), grey);
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);
  EXPECT_EQ(HourBarAt(300), orange);
  for (QV_cUserInfo* site : {gate_, pier_}) site->m_nStatus = 0;
}

// A query opens the search connection when it is down (the line follows
// the log-in), goes out at once while it is up, and is only prepared while
// it is up and no hour is chosen; nothing goes out during a playback.
TEST_F(SearchViewTest, QueriesOpenOrUseTheSearchConnection) {
  auto dvr = StartDvr();
  OpenPage(dvr->Port());
  const auto lines = [&] { return dvr->ReceivedLines(dvrsim::ConnectionKind::Search); };
  const auto command = [&] {
    std::lock_guard lock(gate_->m_cs);
    return gate_->m_strCommand.toStdString();
  };
  const QDate day = calendar_->selectedDate();
  gate_->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return gate_->GetStatus() == 2 && gate_->m_nPending == -1; }));
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);

  // Down, an hour chosen: the connection opens and asks for that hour's minutes.
  gate_->m_nStartHour = 10;
  gate_->m_nSearchStep = 1;
  page_->SendSearchQuery();
  ASSERT_TRUE(PumpUntil([&] { return gate_->m_pMinuteMap.size() == 32 && gate_->GetStatus() == 12; }));
  EXPECT_EQ(lines(), (std::vector<std::string>{"login admin 1234 \n", QueryLine(day, 10)}));

  // Up: another hour is asked for at once.
  gate_->m_nStartHour = 11;
  gate_->m_pMinuteMap.clear();
  page_->SendSearchQuery();
  ASSERT_TRUE(PumpUntil([&] { return gate_->m_pMinuteMap.size() == 32; }));
  EXPECT_EQ(lines().back(), QueryLine(day, 11));

  // Up, no hour: the day query is only prepared. Playing back, or without a
  // status, nothing at all.
  gate_->m_nStartHour = -1;
  page_->SendSearchQuery();
  EXPECT_EQ(command(), QueryLine(day, -1));
  gate_->m_nStartHour = 12;
  gate_->m_bPlayBack = 1;
  page_->SendSearchQuery();
  gate_->m_bPlayBack = 0;
  EXPECT_EQ(command(), QueryLine(day, -1));
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(lines().size(), 3u);

  // Down again: a date picked in the calendar opens it with that day's query.
  gate_->m_nStartHour = -1;
  gate_->DisConnect(2);
  ASSERT_EQ(gate_->GetStatus(), 2);
  QTest::mouseClick(host_.windowHandle(), Qt::LeftButton, {}, QPoint(178, 226));  // the drop-down button
  ASSERT_TRUE(PumpUntil([&] { return page_->GetCalendar()->isVisible(); }));
  auto* days = calendar_->findChild<QTableView*>("qt_calendar_calendarview");
  QTest::keyClick(days, Qt::Key_Return);  // the same day again is a pick too
  ASSERT_TRUE(PumpUntil([&] { return gate_->m_pHourMap.size() == 32 && gate_->GetStatus() == 12; }));
  const auto after = lines();  // the closing line of the old connection comes between
  ASSERT_GE(after.size(), 5u);
  EXPECT_EQ(after[after.size() - 2], "login admin 1234 \n");
  EXPECT_EQ(after.back(), QueryLine(day, -1));
}

// A failed playback is stopped by the visible page and reported in the
// alarm strip and the status list; every status change clears the strip.
TEST_F(SearchViewTest, PlaybackFailureAndStatusChangesReachTheAlarmStrip) {
  OpenPage();
  BusProbe bus;
  QV_cUserDB::QVMessage(UM_SELECT_DVR, 1, 0);
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "shown" : "hidden");
    page_->setVisible(visible);
    gate_->m_bPlayBack = 1;
    bus.Clear();
    QV_cUserDB::QVMessage(UM_PLAYBACK_FAILED, AsWParam(gate_), 0);
    EXPECT_EQ(gate_->GetPlayBack(), visible ? 0 : 1);
    const auto notices = bus.Of(UM_ALARM_NOTICE);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].w, 10u);
    EXPECT_EQ(notices[0].l, AsLParam(gate_));
    EXPECT_EQ(bus.texts, std::vector<QString>{"Fail to Connection [pb]"}) << "a failure, and no stop told";
  }
  gate_->m_bPlayBack = 0;

  bus.Clear();
  QV_cUserDB::QVMessage(UM_DVR_STATUS, WPARAM(pier_->GetID()), 2);
  const auto cleared = bus.Of(UM_ALARM_NOTICE);
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].w, 0u);
  EXPECT_EQ(cleared[0].l, LPARAM(pier_->GetID()));
}

}  // namespace
