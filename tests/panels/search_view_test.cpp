// The Search page: the arithmetic of its bars and read-out, and its handling
// of query answers, which are kept by the site that asked and shown only for
// the selected one.
#include <QCalendarWidget>
#include <QTest>

#include "QV_cCalender.h"
#include "QV_cSearchView.h"
#include "color_ref.h"
#include "panel_fixture.h"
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
  void SetUp() override {
    PanelTest::SetUp();
    AddGroup("North");
    AddDvr({.group = "North", .name = "Gate", .key = "k-gate"});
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

}  // namespace
