/*
 * Runs the alarm strip. A notice arriving through OnMessage becomes a step of the AlarmNotice
 * state, and Apply turns each step into a timer action, an optional clearing of the stored event
 * and a repaint. The single-shot timer calls OnTimer, which takes the next blink step from the
 * same state and applies it with the shorter interval. paintEvent draws the notice only while
 * ShownEventSite finds the stored event's DVR, and adds the event's time when one is stored. The
 * buttons exist only after OnInitialUpdate, and their commands are sent to the main window.
 */
#include "QV_cAlarmView.h"

#include <QPainter>
#include <QPushButton>

#include "QV_cMultiLanguage.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "alarm_band.h"
#include "color_ref.h"
#include "operator_rights.h"
#include "qv_messages.h"

namespace {

constexpr COLORREF kTimeColour = 0x4080FF;  // orange
constexpr int kTimeWidth = 135;

}  // namespace

QV_cAlarmView::QV_cAlarmView(QWidget* parent) : QWidget(parent) {
  // Single-shot, so whether the strip ticks again is left to each step, which Apply hands to
  // alarmband::ApplyTimer.
  m_timer.setSingleShot(true);
  // The timeout always arrives as id 0, the only id OnTimer acts on.
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(0); });
}

QV_cAlarmView::~QV_cAlarmView() = default;

void QV_cAlarmView::OnInitialUpdate() {
  QV_cRegedit::OnInitialUpdate();
  alarmband::MakeBlack(this);
  m_hFont = alarmband::NoticeFont(font());

  // m_pSearch stays null until this line, and resizeEvent uses that to skip layout before the
  // buttons exist.
  m_pSearch = new QPushButton(QV_cMultiLanguage::GetTrans("Search Event Log..."), this);
  m_pSearch->setProperty("ctrlId", int(kSearchLog));
  m_pSearch->setAutoDefault(false);
  QObject::connect(m_pSearch, &QPushButton::clicked, this, [this] { OnBnClickLog(); });
  // Paging and playing the stored event are reached only by their commands.
  m_btnPrev = new QPushButton(QString(QChar(0x226A)), this);
  m_btnPlay = new QPushButton(QString(QChar(0x25B6)), this);
  m_btnNext = new QPushButton(QString(QChar(0x226B)), this);
  QObject::connect(m_btnPrev, &QPushButton::clicked, this, [this] { OnBnClickPrev(); });
  QObject::connect(m_btnPlay, &QPushButton::clicked, this, [this] { OnBnClickPlay(); });
  QObject::connect(m_btnNext, &QPushButton::clicked, this, [this] { OnBnClickNext(); });
  // Places the new buttons at the current width without waiting for a resize; the null event is
  // never read.
  resizeEvent(nullptr);
}

void QV_cAlarmView::resizeEvent(QResizeEvent*) {
  if (!m_pSearch) return;
  const int cx = width();
  // Anchored to the right edge. At width 800 the search button spans x 665 to 795, and the three
  // paging buttons start at 665, 710 and 755, each 40 wide.
  m_pSearch->setGeometry(cx - 135, 53, 130, 20);
  m_btnPrev->setGeometry(cx - 135, 22, 40, 25);
  m_btnPlay->setGeometry(cx - 90, 22, 40, 25);
  m_btnNext->setGeometry(cx - 45, 22, 40, 25);
  // Every resize disables paging and hides all three paging buttons again, so this code never
  // leaves them shown.
  m_btnPrev->setEnabled(false);
  m_btnNext->setEnabled(false);
  for (QPushButton* b : {m_btnPrev, m_btnPlay, m_btnNext}) b->hide();
}

LRESULT QV_cAlarmView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Both messages take the same path, so save notices blink exactly like alarms.
  if (msg == UM_ALARM_NOTICE || msg == UM_SAVE_COMPLETE_NOTICE) return OnOutbreakErr(wParam, lParam);
  return 0;
}

LRESULT QV_cAlarmView::OnOutbreakErr(WPARAM code, LPARAM detail) {
  // The detail pointer is read only for codes above 20; lower codes get an empty detail text.
  const QString* text = code > 20 ? FromParam<const QString>(detail) : nullptr;
  Apply(m_notice.Notice(int(code), text ? *text : QString()), AlarmNotice::kFirstTickMs);
  return 0;
}

void QV_cAlarmView::OnTimer(int id) {
  if (id != 0) return;
  const AlarmNotice::Step step = m_notice.Tick();
  // Later ticks use kTickMs; only a fresh notice uses kFirstTickMs.
  Apply(step, AlarmNotice::kTickMs);
  // The beep goes with the blink while the stored event is on show.
  if (step.timer == AlarmNotice::Timer::Restart && ShownEventSite() && Get_Event_playTime() != 0) {
    // This is sent only on Restart steps, only while the event's DVR is connected, and only when a
    // time is stored.
    QVMessage(UM_ALARM_BEEP, 0, 0);
  }
}

void QV_cAlarmView::Apply(const AlarmNotice::Step& step, int firstTickMs) {
  alarmband::ApplyTimer(m_timer, step, firstTickMs);
  // Overwrites the stored event with zeros and empty texts.
  if (step.clearEvent) Add_Event(0, 0, QString(), QString(), 1);
  if (step.repaint) update();
}

QV_cUserInfo* QV_cAlarmView::ShownEventSite() const {
  const QString key = Get_Event_Key();
  // With an empty key, or before SetUpdateData, nothing counts as shown.
  if (key.isEmpty() || !m_pUpdateData) return nullptr;
  QV_cUserInfo* site = m_pUpdateData->GetInfo(key);
  // Status 1 or below hides the strip's content, as does a DVR the facade no longer lists.
  return site && site->GetStatus() > 1 ? site : nullptr;
}

QString QV_cAlarmView::EventTimeText() const {
  const std::time_t t = Get_Event_playTime();
  std::tm local{};
  // tm_mon counts from 0 and tm_year from 1900, which gives the +1 and +1900 below; the seconds
  // field is always written as 0.
  localtime_r(&t, &local);
  return QString::asprintf("%02d:%02d:%02d %02d.%02d.%04d", local.tm_hour, local.tm_min, 0, local.tm_mday,
                           local.tm_mon + 1, local.tm_year + 1900);
}

void QV_cAlarmView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // Without a connected DVR the band stays black and play is disabled.
  if (!ShownEventSite()) {
    if (m_btnPlay) m_btnPlay->setEnabled(false);
    return;
  }
  alarmband::DrawNotice(painter, m_notice, m_hFont, /*detailWhenEmpty=*/true);
  // When no time is stored, the notice is drawn without a time and the play button keeps its last
  // state.
  if (Get_Event_playTime() == 0) return;
  painter.setFont(font());
  painter.setPen(ToQColor(kTimeColour));
  painter.drawText(QRect(width() - kTimeWidth, 3, kTimeWidth, 15), Qt::AlignLeft | Qt::AlignTop, EventTimeText());
  if (m_btnPlay) m_btnPlay->setEnabled(true);
}

// ---- commands -----------------------------------------------------------------------

void QV_cAlarmView::OnBnClickLog() {
  // An operator who is not logged on gets no event manager.
  if (!RequireLogOn()) return;
  // wParam 1 opens the manager on its event-log tab.
  QV_cUserDB::SendToMainWnd(UM_OPEN_EVENT_MANAGER, 1, 0);
}

void QV_cAlarmView::OnBnClickPrev() { QV_cUserDB::SendToMainWnd(UM_EVENT_PAGE, 1, 0); }

void QV_cAlarmView::OnBnClickNext() { QV_cUserDB::SendToMainWnd(UM_EVENT_PAGE, 2, 0); }

void QV_cAlarmView::OnBnClickPlay() {
  if (Get_Event_Key().isEmpty()) return;
  QString key = Get_Event_Key();
  QString time = EventTimeText();
  // The record holds the addresses of the local key and time, which live only until this method
  // returns.
  QV_sEventPlayback record{&key, &time, Get_Event_ch(), 0};
  QV_cUserDB::SendToMainWnd(UM_EVENT_PLAYBACK, AsWParam(&record), 0);
}
