#include "QV_cAlarmManager.h"

#include <QPainter>
#include <QPushButton>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "color_ref.h"
#include "operator_rights.h"
#include "qv_messages.h"

QV_cAlarmManager::QV_cAlarmManager(QWidget* parent) : QWidget(parent) {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(0); });
}

QV_cAlarmManager::~QV_cAlarmManager() = default;

void QV_cAlarmManager::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);
  m_hFont = font();
  m_hFont.setPixelSize(48);
  m_hFont.setBold(true);
  m_pSearch = new QPushButton(QV_cMultiLanguage::GetTrans("Search Event Log..."), this);
  m_pSearch->setAutoDefault(false);
  QObject::connect(m_pSearch, &QPushButton::clicked, this, [this] { OnBnClickLog(); });
  resizeEvent(nullptr);
}

LRESULT QV_cAlarmManager::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_ALARM_NOTICE:
    case UM_SAVE_COMPLETE_NOTICE: {
      const QString* text = wParam > 20 ? FromParam<const QString>(lParam) : nullptr;
      // The twin's first tick comes as soon as the event loop allows.
      Apply(m_notice.Notice(int(wParam), text ? *text : QString()), 0);
      return 0;
    }
    case UM_VIEW_RESIZED:
      if (const QSize* size = FromParam<const QSize>(lParam)) {
        lower();
        setGeometry(0, 0, size->width(), 80);
        show();
      }
      return 0;
    default: return 0;  // UM_REPORT_CHANGED among them
  }
}

void QV_cAlarmManager::OnTimer(int id) {
  if (id == 0) Apply(m_notice.Tick(), AlarmNotice::kTickMs);
}

void QV_cAlarmManager::Apply(const AlarmNotice::Step& step, int firstTickMs) {
  switch (step.timer) {
    case AlarmNotice::Timer::Start: m_timer.start(firstTickMs); break;
    case AlarmNotice::Timer::Restart: m_timer.start(AlarmNotice::kTickMs); break;
    case AlarmNotice::Timer::Stop: m_timer.stop(); break;
    case AlarmNotice::Timer::Keep: break;
  }
  if (step.repaint) update();  // the twin keeps no event: clearEvent does not concern it
}

void QV_cAlarmManager::resizeEvent(QResizeEvent*) {
  if (m_pSearch) m_pSearch->setGeometry(width() - 140, 53, 135, 20);
}

void QV_cAlarmManager::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.setPen(ToQColor(m_notice.Bright() ? 0x0000FF : 0x000050));
  painter.setFont(m_hFont);
  const QRect notice =
      painter.boundingRect(QRect(15, 20, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_notice.NoticeText());
  painter.drawText(notice, Qt::AlignLeft | Qt::AlignTop, m_notice.NoticeText());
  if (!m_notice.DetailText().isEmpty()) {
    painter.drawText(QRect(notice.right() + 25, 20, width(), height()), Qt::AlignLeft | Qt::AlignTop,
                     ": " + m_notice.DetailText());
  }
}

void QV_cAlarmManager::OnBnClickLog() {
  if (!RequireLogOn()) return;
  QV_cUserDB::SendToMainWnd(UM_OPEN_EVENT_MANAGER, 1, 0);
}
