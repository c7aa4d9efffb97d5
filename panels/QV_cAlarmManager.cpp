/*
 * A black band, 80 pixels high at the top of the view, that shows alarm and save-complete notices
 * and has a Search Event Log button. OnMessage passes notices to an AlarmNotice. Apply hands each
 * resulting step, with the single-shot timer, to alarmband::ApplyTimer; the timer's timeout calls
 * OnTimer(0) for the next Tick, and a step that asks for it repaints the band. resizeEvent does
 * nothing until OnInitDialog has made the button.
 */
#include "QV_cAlarmManager.h"

#include <QPainter>
#include <QPushButton>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "alarm_band.h"
#include "operator_rights.h"
#include "qv_messages.h"

QV_cAlarmManager::QV_cAlarmManager(QWidget* parent) : QWidget(parent) {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(0); });
}

QV_cAlarmManager::~QV_cAlarmManager() = default;

void QV_cAlarmManager::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  alarmband::MakeBlack(this);
  m_hFont = alarmband::NoticeFont(font());
  m_pSearch = new QPushButton(QV_cMultiLanguage::GetTrans("Search Event Log..."), this);
  m_pSearch->setAutoDefault(false);
  QObject::connect(m_pSearch, &QPushButton::clicked, this, [this] { OnBnClickLog(); });
  resizeEvent(nullptr);
}

LRESULT QV_cAlarmManager::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_ALARM_NOTICE:
    case UM_SAVE_COMPLETE_NOTICE: {
      // Only codes above 20 carry a text in lParam; lower codes pass an empty string.
      const QString* text = wParam > 20 ? FromParam<const QString>(lParam) : nullptr;
      // The twin's first tick comes as soon as the event loop allows.
      Apply(m_notice.Notice(int(wParam), text ? *text : QString()), 0);
      return 0;
    }
    case UM_VIEW_RESIZED:
      if (const QSize* size = FromParam<const QSize>(lParam)) {
        // Kept beneath its sibling widgets, as wide as the view and 80 pixels high.
        lower();
        setGeometry(0, 0, size->width(), 80);
        show();
      }
      return 0;
    default: return 0;  // UM_REPORT_CHANGED among them
  }
}

void QV_cAlarmManager::OnTimer(int id) {
  // Ticks after the first wait kTickMs.
  if (id == 0) Apply(m_notice.Tick(), AlarmNotice::kTickMs);
}

void QV_cAlarmManager::Apply(const AlarmNotice::Step& step, int firstTickMs) {
  alarmband::ApplyTimer(m_timer, step, firstTickMs);
  if (step.repaint) update();  // the twin keeps no event: clearEvent does not concern it
}

void QV_cAlarmManager::resizeEvent(QResizeEvent*) {
  // The button is pinned 140 pixels from the right edge; for example, an 800-wide band puts it at
  // x = 660.
  if (m_pSearch) m_pSearch->setGeometry(width() - 140, 53, 135, 20);
}

void QV_cAlarmManager::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  alarmband::DrawNotice(painter, m_notice, m_hFont, /*detailWhenEmpty=*/false);
}

void QV_cAlarmManager::OnBnClickLog() {
  // Does nothing unless RequireLogOn allows it.
  if (!RequireLogOn()) return;
  QV_cUserDB::SendToMainWnd(UM_OPEN_EVENT_MANAGER, 1, 0);
}
