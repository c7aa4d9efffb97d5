#include "QV_cMenuView.h"

#include <QDateTime>
#include <QPainter>

#include "QV_cLattice.h"
#include "QV_cLogBox.h"
#include "QV_cMenuButton.h"
#include "QV_cMultiLanguage.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "operator_notices.h"
#include "qv_messages.h"
#include "tool_bar_rules.h"
#include "ui_thread.h"

namespace {

constexpr QColor kBackground(4, 0, 0);
constexpr QColor kClockColour(179, 183, 139);
constexpr QRect kLatticePlace(240, 39, 189, 272);  // in the view's coordinates

// The names stay valid for the posted button set-up.
const QString kButtonNames[tool_bar::kButtons] = {
    QStringLiteral("Session"), QStringLiteral("Setting-DVR"),  QStringLiteral("Mic"),
    QStringLiteral("Pop-up"),  QStringLiteral("Mute"),         QStringLiteral("Window cell"),
    QStringLiteral("User account")};

}  // namespace

QV_cMenuView::QV_cMenuView(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  m_Timer.setInterval(kTimerMs);
  QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { OnTimer(); });
  // The site database frees a deleted DVR on this thread.
  QV_cUserInfo::AddGoneListener(this, [this](QV_cUserInfo* site) {
    if (site == m_pSelInfo) m_pSelInfo = nullptr;
  });
}

QV_cMenuView::~QV_cMenuView() { QV_cUserInfo::RemoveGoneListener(this); }

void QV_cMenuView::OnInitialUpdate() {
  QV_cRegedit::OnInitialUpdate();
  QPalette back = palette();
  back.setColor(QPalette::Window, kBackground);
  setPalette(back);
  setAutoFillBackground(true);
  m_hClockFont = font();
  m_hClockFont.setPixelSize(20);  // a 24-pixel line
  m_hClockFont.setBold(true);
  for (int i = 0; i < tool_bar::kButtons; ++i) {
    auto* button = new QV_cMenuButton(this);
    button->setGeometry(i * tool_bar::kButtonPitch + 1, 0, tool_bar::kButtonWidth, tool_bar::kButtonHeight);
    button->raise();
    button->show();
    button->SetMessage(UM_BTN_SESSION + i);
    // Usable buttons show their normal face from the start.
    button->SetCheckValue(1);
    PostTo(button, UM_MENU_BUTTON_INIT, WPARAM(tool_bar::kImageBase + tool_bar::kImageStep * i),
           AsLParam(&kButtonNames[i]));
    m_pButton[std::size_t(i)] = button;
  }
  for (int i : {kSettingDvr, kMic, kUserAccount}) Button(i)->Enable(false);
  Button(kPopup)->Enable(true);
  m_Timer.start();
}

// ---- messages ------------------------------------------------------------------

LRESULT QV_cMenuView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_SELECT_DVR:
      m_pSelInfo = (lParam < 0 || !m_pUpdateData) ? nullptr : m_pUpdateData->GetInfo(int(wParam), int(lParam));
      return 0;
    case UM_BTN_SESSION:
      // After the press has ended: the log-on dialog and the question are modal.
      QMetaObject::invokeMethod(this, [this] { OnSession(); }, Qt::QueuedConnection);
      return 0;
    case UM_BTN_SETTING_DVR: OnSettingDvr(); return 0;
    case UM_BTN_WINDOW_CELL: OnWindowCell(); return 0;
    case UM_LOGON_CHANGED:
      if (Button(kUserAccount)) Button(kUserAccount)->Enable(tool_bar::UserAccountEnabled(QV_cUserDB::GetPermision()));
      return 0;
    default: return 0;
  }
}

void QV_cMenuView::OnTimer() {
  if (QV_cUserDB::IsClosing()) return;  // the main window is going
  // What the clock covers now and what the new second will cover.
  const QFontMetrics metrics(m_hClockFont);
  const QString text = tool_bar::ClockText(QDateTime::currentDateTime());
  update(m_rcClock.united(tool_bar::ClockRect(m_nViewWidth, metrics.horizontalAdvance(text), metrics.height())));
  if (!m_pLogBox && !operator_notices::AnyOpen()) {
    // The first tick after start-up: nobody is logged on, so this shows the
    // log-on dialog. It runs after the tick, so the timer keeps the clock
    // going while the dialog is open, and only once, since the dialog exists.
    // A notice open by then (a site database that cannot be opened) is read
    // first: the dialog would cover it and block it.
    m_pLogBox = new QV_cLogBox(this);
    QMetaObject::invokeMethod(this, [this] { OnSession(); }, Qt::QueuedConnection);
  }
  const int permission = QV_cUserDB::GetPermision();
  if (QV_cUserInfo* site = m_pSelInfo) {
    const bool enable = tool_bar::SettingDvrEnabled(permission, site->GetStatus());
    if (enable != Button(kSettingDvr)->isEnabled()) Button(kSettingDvr)->Enable(enable);
  }
  Button(kUserAccount)->Enable(tool_bar::UserAccountEnabled(permission));
}

// ---- buttons --------------------------------------------------------------------

void QV_cMenuView::OnSession() {
  if (QV_cUserDB::IsClosing()) return;
  if (!m_pLogBox) m_pLogBox = new QV_cLogBox(this);
  if (m_pLogBox->isVisible()) return;
  if (QV_cUserDB::GetPermision() > 2) {
    m_pLogBox->DoModal();
    if (QV_cUserDB::GetPermision() < 3) {
      Button(kSession)->SetSecondImage(true);
      QVMessage(UM_LOGON_CHANGED, 1, 0);
    }
    return;
  }
  if (!QV_cUserDB::AskConfirm(QV_cMultiLanguage::GetTrans("Log out"), QV_cMultiLanguage::GetTrans("Log out?")))
    return;
  QString row[5];
  row[2] = QStringLiteral("3");
  QV_cUserDB::SetLogOn(row);
  Button(kSession)->SetSecondImage(false);
  QVMessage(UM_LOGON_CHANGED, 0, 0);
}

void QV_cMenuView::OnSettingDvr() {
  // The main window checks the site, the operator and the status again, and
  // keeps the one window it has while that is open.
  QV_cUserDB::PostToMainWnd(UM_OPEN_DVR_SETTING, AsWParam(m_pSelInfo), 0);
}

void QV_cMenuView::OnWindowCell() {
  if (!m_pLattice) m_pLattice = new QV_cLattice(this);
  m_pLattice->Init();
  m_pLattice->ShowAt(this, kLatticePlace);
}

// ---- painting -------------------------------------------------------------------

void QV_cMenuView::resizeEvent(QResizeEvent*) {
  m_nViewWidth = width();
  update();
}

void QV_cMenuView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QString text = tool_bar::ClockText(QDateTime::currentDateTime());
  painter.setFont(m_hClockFont);
  const QFontMetrics metrics(m_hClockFont);
  m_nClockWidth = metrics.horizontalAdvance(text);
  const QRect place = tool_bar::ClockRect(m_nViewWidth, m_nClockWidth, metrics.height());
  m_rcClock = place;
  painter.fillRect(place, Qt::black);
  painter.setPen(kClockColour);
  painter.drawText(place, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}
