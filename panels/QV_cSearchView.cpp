/*
 * Drives the Search page for a selected site: play, stop, volume, recording and the date drop-down
 * follow the site's playback state, and the page queries the site's search connection for an hour
 * map and a minute map of the chosen day. A query line is stored in the site under its lock and
 * then sent or connected. Replies arrive as UM_SEARCH_REPLY, where the site's m_nSearchStep
 * decides which map they fill. Clicks on the hour bar start a minute query; clicks on the minute
 * bar choose the start minute and enable play. Stopping a playback asks again for both maps
 * through AskForMaps and RequeryMinutes. Maps, day mask and start time live in the site, so
 * replies for a site not shown are kept.
 */
#include "QV_cSearchView.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <ctime>
#include <span>

#include "QV_c16Panel.h"
#include "QV_cCalender.h"
#include "QV_cUpdateData.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "color_ref.h"
#include "operator_rights.h"
#include "page_paint.h"
#include "page_top.h"
#include "panel_paint.h"
#include "panel_text.h"
#include "protocol/dvr_replies.h"
#include "qv_messages.h"
#include "search_bars.h"

using page_paint::EdgeRect;

namespace {

// Connection index used by SendData and Connect for search queries.
constexpr int kSearchConnection = 2;
constexpr int kSearchUp = 10;  // status share of the search connection
// The calendar's larger size, as on every current system.
constexpr int kOsMajor = 6;
// Area of the hour and minute read-out; hover and blink repaint only this.
const QRect kReadOutRect = EdgeRect(140, 255, 220, 275);
constexpr COLORREF kChosenMark = RGB(255, 255, 128);

// Converts a time_t to its local calendar date and, on request, the local hour; a time of 14:30
// local gives that day and hour 14.
QDate LocalDate(std::time_t t, int* hour = nullptr) {
  std::tm local{};
  localtime_r(&t, &local);
  if (hour) *hour = local.tm_hour;
  return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace

QV_cSearchView::QV_cSearchView(QV_cUpdateData* data, QWidget* parent)
    : QWidget(parent), m_pUpdateData(data), m_editDate(this), m_btnDropDown(QStringLiteral("\u25BC"), this) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // hover over the bars
  OnInitDialog();
  // A freed site is dropped both as the page's site and as a pending minute requery.
  QV_cUserInfo::AddGoneListener(this, [this](QV_cUserInfo* site) {
    if (site == m_pRequerySite) m_pRequerySite = nullptr;
    if (site == m_pDvr) SetDvr(nullptr);
  });
}

QV_cSearchView::~QV_cSearchView() {
  QV_cUserInfo::RemoveGoneListener(this);
  DeleteWnd();
}

void QV_cSearchView::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  page_paint::SetUpPageLook(*this);
  const QV_sPageTop top = MakePageTop(this);
  m_pBtnPlay = top.start;
  m_pBtnStop = top.stop;
  m_pBtnVolDown = top.volumeDown;
  m_pBtnVolUp = top.volumeUp;
  m_pChannelPanel = top.channels;
  m_pBtnAudio = top.audio;
  m_pCheckSave = top.saveBox;
  // A click stores the site's search-recording flag.
  QObject::connect(m_pCheckSave, &QCheckBox::clicked, this, [this](bool checked) {
    if (m_pDvr) m_pDvr->SetSearchSave(checked ? 1 : 0);
  });
  m_editDate.setReadOnly(true);
  m_editDate.setGeometry(70, 216, 96, 20);
  m_btnDropDown.setGeometry(168, 216, 20, 20);
  QObject::connect(&m_btnDropDown, &QPushButton::clicked, this, [this] { OnDropDown(); });
  // Refresh runs before the calendar exists here, which ShowDayMask checks for.
  Refresh();
  m_pCalendar = new QV_cCalender(this);
  m_pCalendar->SetShowEdit(&m_editDate);
  QObject::connect(m_pCalendar, &QV_cCalender::picked, this, [this] { OnDateChange(); });
  m_blinkTimer.setInterval(kBlinkMs);
  QObject::connect(&m_blinkTimer, &QTimer::timeout, this, [this] { OnBlink(); });
  m_blinkTimer.start();
  m_pCalendar->SetVersion(kOsMajor);
}

// ---- site and state ---------------------------------------------------------------

void QV_cSearchView::SetDvr(QV_cUserInfo* site) {
  // Unlike the Live page, the site is taken whether or not anyone is logged on; the query and play
  // paths check the log-on themselves.
  m_pDvr = site;
  Refresh();
  ShowStoredPlayDate();
}

// The bars react to the mouse only while the drop-down is enabled, which Refresh ties to a
// non-zero status and no playback.
bool QV_cSearchView::BarsActive() const { return m_pDvr && m_btnDropDown.isEnabled(); }

void QV_cSearchView::Refresh() {
  if (m_pDvr) {
    const int status = m_pDvr->GetStatus();
    // Recording needs a status above 1 and the volume any non-zero status; the date choice stays
    // locked during a playback.
    const bool playing = m_pDvr->GetPlayBack() != 0;
    m_pBtnPlay->SetEnable(m_pDvr->GetPlayButton(1), 1, nullptr);
    m_pBtnStop->SetEnable(m_pDvr->m_bPlayData, 1, nullptr);
    m_pBtnAudio->SetEnable(m_pDvr->m_bPlayData, 1, nullptr);
    m_pBtnVolDown->SetEnable(status != 0, 1, nullptr);
    m_pBtnVolUp->SetEnable(status != 0, 1, nullptr);
    m_pCheckSave->setEnabled(status > 1);
    m_pCheckSave->setChecked(m_pDvr->GetSearchSave() != 0);
    m_btnDropDown.setEnabled(!playing && status != 0);
  } else {
    for (QV_cButton* button : {m_pBtnPlay, m_pBtnStop, m_pBtnVolDown, m_pBtnVolUp, m_pBtnAudio})
      button->SetEnable(0, 1, nullptr);
    m_pCheckSave->setEnabled(false);
    m_btnDropDown.setEnabled(false);
  }
  ShowDayMask();
  m_pChannelPanel->SetUserInfo(m_pDvr, 1);
  m_pChannelPanel->update();
  // Hover marks are reset on every refresh, so a hover left over from another site is not painted.
  m_nHoverHour = -1;
  m_nHoverMinute = -1;
  update();
}

// A site's day mask belongs to one year and month. It is bolded only while the calendar shows that
// month; with a March mask and the calendar on April, no day is bold.
void QV_cSearchView::ShowDayMask() {
  if (!m_pCalendar) return;
  const QCalendarWidget* shown = m_pCalendar->Calendar();
  const bool sameMonth = m_pDvr && m_pDvr->m_nDayMaskYear == shown->yearShown() &&
                         m_pDvr->m_nDayMaskMonth == shown->monthShown();
  m_pCalendar->SetBold(sameMonth ? m_pDvr->m_dwDayMask : 0);
}

void QV_cSearchView::SetQuery(QV_cUserInfo& site, const std::string& line) {
  // The query line is written under the site's m_cs, the same lock used for m_stPlayTime.
  std::lock_guard lock(site.m_cs);
  site.m_strCommand = QString::fromStdString(line);
}

// Clears the mask and records the month the coming reply's mask belongs to, so ShowDayMask can
// match it.
void QV_cSearchView::StartDayMask(QV_cUserInfo& site, const QDate& date) {
  site.m_dwDayMask = 0;
  site.m_nDayMaskYear = date.year();
  site.m_nDayMaskMonth = date.month();
}

// ---- queries ------------------------------------------------------------------------

void QV_cSearchView::OnDateChange() {
  // A new date clears both maps and the chosen start, then asks for the day's hour map (hour -1,
  // step 0). The query goes out at once when status is at least kSearchUp; otherwise the search
  // connection is opened. OnSearchReply later posts UM_BUSY_END.
  if (!m_pDvr || m_pDvr->GetStatus() <= 0 || !SomebodyLoggedOn()) return;
  QV_cUserInfo& site = *m_pDvr;
  const QDate date = m_pCalendar->GetCurSel();
  SetQuery(site, search_bars::QueryLine(date, -1));
  site.m_nSearchStep = 0;
  site.m_pHourMap.clear();
  site.m_pMinuteMap.clear();
  m_nHoverHour = m_nHoverMinute = -1;
  site.m_nStartHour = -1;
  site.m_nStartMinute = -1;
  update(search_bars::kBothBars);
  m_pBtnPlay->SetEnable(0, 1, nullptr);
  StartDayMask(site, date);
  if (site.GetStatus() >= kSearchUp) {
    site.SendData(kSearchConnection);
  } else {
    site.Connect(kSearchConnection);
  }
  QVMessage(UM_BUSY_BEGIN, 0, 0);
}

// With an hour chosen and status above kSearchUp, the minute query goes out at once. Below
// kSearchUp the connection is opened instead, and for a day query the day mask is restarted first.
void QV_cSearchView::SendSearchQuery() {
  if (!m_pDvr || m_pDvr->GetStatus() < 1 || m_pDvr->GetPlayBack() || !SomebodyLoggedOn()) return;
  QV_cUserInfo& site = *m_pDvr;
  const QDate date = m_pCalendar->GetCurSel();
  const int hour = site.m_nStartHour;
  SetQuery(site, search_bars::QueryLine(date, hour));
  if (hour >= 0 && site.GetStatus() > kSearchUp) {
    QVMessage(UM_BUSY_BEGIN, 0, 0);
    site.SendData(kSearchConnection);
    return;
  }
  // With the search connection up and no hour chosen the line is only prepared.
  if (site.GetStatus() < kSearchUp) {
    if (hour < 0) StartDayMask(site, date);
    QVMessage(UM_BUSY_BEGIN, 0, 0);
    site.Connect(kSearchConnection);
  }
}

// Drops replies whose site is below kSearchUp, whose header fails to parse, and channel tables or
// stopped-playback blocks. Step 0 fills the hour map and day mask; any other step fills the minute
// map. Maps are stored in the reply's own site even when another site is shown.
void QV_cSearchView::OnSearchReply(const QV_sSearchReply* reply) {
  if (!reply || !reply->site || !reply->bytes) return;
  QV_cUserInfo& site = *reply->site;
  if (site.GetStatus() < kSearchUp) return;
  // The span covers the header plus the payload length the reply states.
  const std::span bytes(reply->bytes, dvrproto::kReplyHeaderSize + reply->length);
  const auto header = dvrproto::ParseReplyHeader(bytes.first(dvrproto::kReplyHeaderSize));
  // A channel table or block of a playback just stopped is no answer.
  if (!header || header->IsChannelTable() || header->BlockChannel()) return;
  const auto answer = dvrproto::ParseSearchQueryReply(bytes.subspan(dvrproto::kReplyHeaderSize));
  if (!answer) return;  // shorter than a map, or too long for an answer
  std::vector<std::uint8_t> map(answer->map.bytes.begin(), answer->map.bytes.end());
  if (site.m_nSearchStep != 0) {
    site.m_pMinuteMap = std::move(map);
  } else {
    site.m_pHourMap = std::move(map);
    // A pending requery for this site sends the minute query as soon as the hour map arrives, so
    // both maps of the stopped playback's hour come back.
    if (m_pRequerySite == &site) RequeryMinutes(site);
    site.m_dwDayMask = answer->dayMask;
  }
  QVMessage(UM_BUSY_END, 0, 0);
  if (&site != m_pDvr) return;  // kept for that site; the page shows another
  ShowDayMask();
  update(search_bars::kBothBars);
}

// Sends the day query now and remembers site, date and hour; the hour reply then triggers
// RequeryMinutes. Only one requery is remembered, so a second call replaces the first.
void QV_cSearchView::AskForMaps(QV_cUserInfo& site, const QDate& date, int hour) {
  site.m_pHourMap.clear();
  site.m_pMinuteMap.clear();
  site.m_nSearchStep = 0;
  SetQuery(site, search_bars::QueryLine(date, -1));
  StartDayMask(site, date);
  m_pRequerySite = &site;
  m_requeryDate = date;
  m_nRequeryHour = hour;
  site.SendData(kSearchConnection);
}

void QV_cSearchView::RequeryMinutes(QV_cUserInfo& site) {
  // Cleared first so a later hour reply does not query again; hour -1 means only the hour map was
  // wanted.
  m_pRequerySite = nullptr;
  if (m_nRequeryHour < 0) return;
  site.m_nSearchStep = 1;
  SetQuery(site, search_bars::QueryLine(m_requeryDate, m_nRequeryHour));
  site.SendData(kSearchConnection);
}

// Acts once per stored play time, because m_bShowPlayDate is reset before the date is read; an
// invalid stored date changes nothing.
void QV_cSearchView::ShowStoredPlayDate() {
  if (!m_pDvr || !m_pDvr->m_bShowPlayDate) return;
  QV_cUserInfo& site = *m_pDvr;
  site.m_bShowPlayDate = 0;
  QDate date;
  {
    std::lock_guard lock(site.m_cs);
    date = QDate(site.m_stPlayTime.wYear, site.m_stPlayTime.wMonth, site.m_stPlayTime.wDay);
  }
  if (!date.isValid()) return;
  m_pCalendar->SetCurSel(date);  // no pick: the stored hour and minute stay
  ShowDayMask();
  update();
  // A playback under way or waiting asks for the maps when it stops.
  if (site.GetPlayBack() || site.m_bPendingPlay || site.GetStatus() < kSearchUp) return;
  QVMessage(UM_BUSY_BEGIN, 0, 0);
  AskForMaps(site, date, site.m_nStartHour);
}

// ---- playback -----------------------------------------------------------------------

void QV_cSearchView::OnPlay() {
  // The chosen date is stored with the remaining time fields zero, under the site's lock, before
  // StartPlayBack.
  if (!m_pDvr || !SomebodyLoggedOn()) return;
  const QDate date = m_pCalendar->GetCurSel();
  {
    std::lock_guard lock(m_pDvr->m_cs);
    m_pDvr->m_stPlayTime = {date.year(), date.month(), date.day(), 0, 0, 0, 0};
  }
  QVMessage(UM_BUSY_BEGIN, 0, 0);
  m_pDvr->StartPlayBack();
}

// Refresh runs right after StopPlayBack, so the play button and drop-down show the stopped state
// before both maps are cleared and asked for again.
void QV_cSearchView::OnStop() {
  if (!m_pDvr) return;
  QV_cUserInfo& site = *m_pDvr;
  QVMessage(UM_BUSY_BEGIN, 0, 0);
  site.StopPlayBack();
  Refresh();
  site.m_pHourMap.clear();
  site.m_pMinuteMap.clear();
  if (site.GetStatus() < kSearchUp) return;
  // The answers bring back both maps of the hour where the playback started.
  int hour = 0;
  // A playback started at 14:20 local asks for that day's hours and then the minutes of hour 14.
  const QDate date = LocalDate(site.m_tPlayStart, &hour);
  AskForMaps(site, date, hour);
}

void QV_cSearchView::OnPlaybackFailed(QV_cUserInfo* site) {
  // Posted: the site may have been deleted meanwhile.
  if (!site || !m_pUpdateData || !m_pUpdateData->IsListed(site)) return;
  // While the page is hidden the playback is not ended here; the notice and status text go out
  // either way.
  if (isVisible()) {
    site->EndPlayBack(nullptr);  // a failure, told below, and no stop to report
    if (site == m_pDvr) Refresh();
  }
  QVMessage(UM_ALARM_NOTICE, 10, AsLParam(site));
  QString name = site->m_strName;
  QString text = PanelText("Fail to Connection [pb]");
  QVMessage(UM_STATUS_TEXT, AsWParam(&name), AsLParam(&text));
}

// ---- messages -------------------------------------------------------------------------

LRESULT QV_cSearchView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_SELECT_DVR:
      SetDvr(m_pUpdateData ? m_pUpdateData->GetInfo(int(wParam), int(lParam)) : nullptr);
      break;
    case UM_DVR_STATUS:
      Refresh();
      // The status message's wParam is passed on as the alarm notice's lParam.
      QVMessage(UM_ALARM_NOTICE, 0, LPARAM(wParam));
      break;
    case UM_ADD_DVR_WINDOWS: Refresh(); break;
    case UM_RECORD_FLAG:  // a recording failure switched the site's flag off
      if (m_pDvr && FromParam<QV_cUserInfo>(wParam) == m_pDvr) m_pCheckSave->setChecked(m_pDvr->GetSearchSave() != 0);
      break;
    case UM_PLAY_TIME_STORED:
      if (FromParam<QV_cUserInfo>(wParam) == m_pDvr) {
        Refresh();  // the channels were stored too
        ShowStoredPlayDate();
      }
      break;
    case UM_SEARCH_REPLY: OnSearchReply(FromParam<const QV_sSearchReply>(lParam)); break;
    case UM_PLAYBACK_FAILED: OnPlaybackFailed(FromParam<QV_cUserInfo>(wParam)); break;
    case UM_BTN_START:
      if (isVisible()) OnPlay();
      break;
    case UM_BTN_STOP:
      if (isVisible()) OnStop();
      break;
    case UM_BTN_VOLUME_DOWN:
    case UM_BTN_VOLUME_UP: update(page_paint::kVolumeRect); break;  // the Live page changes it
    case UM_BTN_AUDIO:
      if (isVisible()) QV_cUserDB::SendToMainWnd(UM_AUDIO_POPUP, AsWParam(m_pDvr), 1);
      break;
    default: break;
  }
  return 0;
}

void QV_cSearchView::OnDropDown() {
  // Below the date field, in the page's own coordinates.
  m_pCalendar->move(mapToGlobal(kOsMajor > 5 ? QPoint(9, 237) : QPoint(44, 237)));
  m_pCalendar->show();
  m_pCalendar->raise();
  m_pCalendar->activateWindow();
}

// ---- mouse and timer -----------------------------------------------------------------

void QV_cSearchView::mousePressEvent(QMouseEvent* event) {
  // Only left clicks while BarsActive are handled, so OnBarClick always has a non-null m_pDvr.
  if (event->button() == Qt::LeftButton && BarsActive()) OnBarClick(event->position().toPoint());
}

// An hour click needs an hour map. It sets the start hour, clears the minute choice and map,
// switches to step 1 and sends the minute query.
void QV_cSearchView::OnBarClick(QPoint p) {
  QV_cUserInfo& site = *m_pDvr;
  if (search_bars::InHourBar(p)) {
    if (site.m_pHourMap.empty()) return;
    const int hour = search_bars::HourAt(p.y());
    m_nHoverHour = hour;
    m_bHourHover = 1;
    m_bMinuteHover = 0;
    site.m_nStartHour = hour;
    site.m_nStartMinute = -1;
    site.m_nSearchStep = 1;
    site.m_pMinuteMap.clear();
    m_pBtnPlay->SetEnable(0, 1, nullptr);
    update(kReadOutRect);
    update(search_bars::kBothBars);
    QVMessage(UM_BUSY_BEGIN, 0, 0);
    SendSearchQuery();
    return;
  }
  // A minute click needs a chosen hour and a minute map. It sets the start minute with zero
  // seconds and lets GetPlayButton decide whether play is on.
  if (site.m_nStartHour < 0 || !search_bars::InMinuteBar(p) || site.m_pMinuteMap.empty()) return;
  const int minute = search_bars::MinuteAt(p.y());
  m_nHoverMinute = minute;
  m_bMinuteHover = 1;
  m_bHourHover = 0;
  site.m_nStartMinute = minute;
  site.m_nStartSecond = 0;
  update(kReadOutRect);
  update(search_bars::kBothBars);
  m_pBtnPlay->SetEnable(site.GetPlayButton(1), 1, nullptr);
  m_pChannelPanel->SetUserInfo(&site, 1);
  m_pChannelPanel->update();
}

void QV_cSearchView::mouseMoveEvent(QMouseEvent* event) {
  if (BarsActive()) OnHover(event->position().toPoint());
}

// Hover only changes the read-out; the bars themselves repaint on clicks and replies.
void QV_cSearchView::OnHover(QPoint p) {
  if (search_bars::InHourBar(p)) {
    m_nHoverHour = search_bars::HourAt(p.y());
    m_nHoverMinute = -1;
    m_bHourHover = 1;
    m_bMinuteHover = 0;
  } else if (search_bars::InMinuteBar(p)) {
    m_nHoverHour = -1;
    m_nHoverMinute = search_bars::MinuteAt(p.y());
    m_bMinuteHover = 1;
    m_bHourHover = 0;
  } else {
    m_nHoverHour = m_nHoverMinute = -1;
    m_bHourHover = m_bMinuteHover = 0;
  }
  update(kReadOutRect);
}

// Flipped every kBlinkMs by m_blinkTimer; ReadOut uses it to blink the read-out.
void QV_cSearchView::OnBlink() {
  m_bBlink = m_bBlink ? 0 : 1;
  update(kReadOutRect);
}

// ---- painting ----------------------------------------------------------------------

void QV_cSearchView::paintEvent(QPaintEvent*) {
  using namespace page_paint;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const bool lit = m_pDvr && m_pDvr->GetStatus() != 0;
  const auto caption = [&](QPoint at, const QString& text) { DrawCaption(painter, *this, at, text, lit); };

  DrawPageTop(painter, *this, lit);
  DrawFrame(painter, *this, EdgeRect(8, 200, 233, 480), lit);
  caption({15, 196}, FrameCaption("Choose Time"));
  caption({27, 221}, QStringLiteral("%1 :").arg(PanelText("Date")));
  caption({28, 255}, PanelText("Hour"));
  caption({72, 255}, PanelText("Minute"));
  DrawBars(painter);

  // Without a site, the start hour and minute keep the defaults of ReadOutState.
  search_bars::ReadOutState readOut;
  readOut.blink = m_bBlink != 0;
  if (m_pDvr) {
    readOut.startHour = m_pDvr->m_nStartHour;
    readOut.startMinute = m_pDvr->m_nStartMinute;
  }
  readOut.hourHover = m_bHourHover != 0;
  readOut.minuteHover = m_bMinuteHover != 0;
  readOut.hoverHour = m_nHoverHour;
  readOut.hoverMinute = m_nHoverMinute;
  painter.setPen(ToQColor(GetTextColor()));
  DrawTextAt(painter, 140, 255, search_bars::ReadOut(readOut));
}

// MapRuns turns each map into vertical runs, drawn orange over the grey bars. The chosen hour and
// minute are outlined, with each rect shrunk by one pixel right and bottom so the drawn outline
// stays inside the mark.
void QV_cSearchView::DrawBars(QPainter& painter) {
  using namespace search_bars;
  const QColor grey = ToQColor(page_paint::kGrey);
  painter.fillRect(kHourBar, grey);
  painter.fillRect(kMinuteBar, grey);
  if (!m_pDvr) return;
  const QColor orange = ToQColor(page_paint::kOrange);
  for (const Run& run : MapRuns(m_pDvr->m_pHourMap))
    painter.fillRect(EdgeRect(kHourRunLeft, run.top, kHourRunRight, run.bottom), orange);
  for (const Run& run : MapRuns(m_pDvr->m_pMinuteMap))
    painter.fillRect(EdgeRect(kMinuteRunLeft, run.top, kMinuteRunRight, run.bottom), orange);
  painter.setPen(ToQColor(kChosenMark));
  painter.setBrush(Qt::NoBrush);
  if (const int hour = m_pDvr->m_nStartHour; hour >= 0) painter.drawRect(HourMark(hour).adjusted(0, 0, -1, -1));
  if (const int minute = m_pDvr->m_nStartMinute; minute >= 0)
    painter.drawRect(MinuteMark(minute).adjusted(0, 0, -1, -1));
}
