#include "button/QV_cButton.h"

#include <algorithm>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUtil.h"
#include "color_ref.h"
#include "qv_messages.h"
#include "ui_thread.h"

namespace {

constexpr int kOwnerFaceFirst = UM_BTN_SAVE_MODE_1;  // from here on the owner keeps the face
constexpr int kRepeatFirst = UM_BTN_PAGE_UP;         // 8090..8097 run the repeat timer
constexpr int kRepeatLast = UM_BTN_WINDOW_CELL;
constexpr int kQuietReleaseLast = 8101;  // 8090..8101 broadcast no release

constexpr COLORREF kToggleTextOn = RGB(0, 160, 0);
constexpr COLORREF kToggleTextOff = RGB(0, 80, 0);
const QPoint kTextAt{18, 2};
constexpr int kBigTextLeft = 22;

bool IsToggleNumber(WPARAM msg) {
  return (msg >= UM_BTN_CH_1 && msg <= UM_BTN_CH_4) || (msg >= UM_BTN_CHANNEL_01 && msg <= UM_BTN_CHANNEL_16);
}

}  // namespace

QV_cButton::QV_cButton(QWidget* pParent) : QWidget(pParent), m_pParent(pParent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // hover highlight
  QV_cRegedit::OnInitDialog();
  InitObject();
  m_hFont = font();
  m_hFont.setPixelSize(18);
  m_hFont.setBold(true);
  m_Timer.setInterval(kRepeatMs);
  QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

QV_cButton::~QV_cButton() { DeleteWnd(); }

void QV_cButton::SetImageButton(int n) {
  const QString folder = QV_cUtil::GetCurrPath(1) + QStringLiteral("Icon/");
  for (int i = 0; i < 3; ++i) m_bmpImage[i] = QImage(folder + QString::asprintf("%03d.bmp", n + i));
  update();
}

void QV_cButton::SetButtonText(const QString& text) {
  m_strText = text;
  update();
}

void QV_cButton::SetBOOL(std::atomic<int>* flag) {
  m_pBOOL = flag;
  update();
}

void QV_cButton::SetEnable(int flag, int mode, Gate status) {
  m_pStatus = std::move(status);
  m_nGateMode = mode;
  const bool on = flag != 0 && mode != 0;
  m_nState = on ? 1 : 0;
  setEnabled(on);
  update();
}

void QV_cButton::SetCheckValue(int value) {
  if (value == m_nState) return;
  m_nState = value;
  update();
}

void QV_cButton::SetTopBlank(int top) {
  m_nTopBlank = top;
  update();
}

// ---- bus ------------------------------------------------------------------------

LRESULT QV_cButton::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsToggleNumber(msg)) return OnCH(wParam, lParam);
  return 0;
}

LRESULT QV_cButton::OnCH(WPARAM w, LPARAM l) {
  // Panels share numbers: only the visible button flips its flag.
  if (m_pBOOL && w == WPARAM(m_nMessage) && isVisible() && l == 0) {
    m_pBOOL->store(m_pBOOL->load() == 0 ? 1 : 0);
    update();
  }
  return 0;
}

// ---- mouse ----------------------------------------------------------------------

bool QV_cButton::GateAllowsPress() const {
  if (!m_pStatus) return true;
  const int gate = m_pStatus();
  return m_nGateMode == 2 ? gate == 0 : (gate == 2 || gate == 12);
}

void QV_cButton::OnLButtonDown() {
  const int m = m_nMessage;
  if (IsToggle()) {
    if (!GateAllowsPress()) return;
  } else if (m < kOwnerFaceFirst) {
    m_nState = 2;
    update();
  } else if (m >= kRepeatFirst && m <= kRepeatLast) {
    m_nState = 2;
    update();
    // One request per press, however long the button is held or the cursor
    // rests on it: a repeat would open the window again each time it closes.
    if (m == UM_BTN_SETTING_DVR) m_bRequestPending = true;
    m_Timer.start();
  }
  m_bHeld = true;
  // The broadcast is synchronous: every handler, this button's own toggle
  // included, has run when it returns.
  if (m != 0 && m != UM_BTN_SETTING_DVR) QVMessage(m, WPARAM(m), 0);
}

void QV_cButton::OnLButtonUp() {
  if (!m_bHeld) return;  // no press of this button: nothing to end
  m_bHeld = false;
  const bool broadcast = ShowReleasedFace();
  // The release ends the press: the timer stays only for a request not yet
  // sent, or for a highlight that ends when the cursor leaves.
  if (!m_bRequestPending && m_nState != 2) m_Timer.stop();
  if (!broadcast) return;
  QPointer<QV_cButton> alive(this);
  QVMessage(UM_BUTTON_RELEASED, 0, 0);
  if (alive) update();
}

bool QV_cButton::ShowReleasedFace() {
  const int m = m_nMessage;
  if (!isEnabled()) {
    m_nState = 0;  // disabled while held
    return true;
  }
  if (IsToggle()) return false;
  if (m >= kRepeatFirst && m <= kQuietReleaseLast) {
    m_nState = 1;
    update();
    return false;
  }
  if (m < kOwnerFaceFirst) m_nState = 1;
  return true;
}

bool QV_cButton::event(QEvent* event) {
  // A button disabled while held still hears its release, which Qt would
  // otherwise drop for a disabled widget. A press on a disabled button never
  // reaches it, so its release is not this button's either.
  if (event->type() == QEvent::MouseButtonRelease && !isEnabled() && m_bHeld &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OnLButtonUp();
    return true;
  }
  return QWidget::event(event);
}

void QV_cButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDown();
}

void QV_cButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDown();  // a second press
}

void QV_cButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonUp();
}

void QV_cButton::mouseMoveEvent(QMouseEvent*) {
  if (m_bScroll == 1 && m_nState == 1) {
    m_nState = 2;
    update();
    m_Timer.start();
  }
}

// ---- timer ----------------------------------------------------------------------

bool QV_cButton::CursorStrictlyInside() const {
  const QPoint p = QCursor::pos();
  const QRect r(mapToGlobal(QPoint(0, 0)), size());
  const int right = r.left() + r.width();
  const int bottom = r.top() + r.height();
  return p.x() > r.left() && p.x() < right && p.y() > r.top() && p.y() < bottom;
}

void QV_cButton::OnTimer() {
  if (m_bRequestPending) {
    m_bRequestPending = false;
    QPointer<QV_cButton> alive(this);
    if (auto* parent = dynamic_cast<MessageWindow*>(parentWidget())) SendTo(parent, UM_BTN_SETTING_DVR, 0, 0);
    if (!alive) return;
  }
  // Only a pressed or highlighted face needs the timer, until the cursor leaves.
  if (m_nState == 2 && CursorStrictlyInside()) return;
  if (m_nState == 2 && isEnabled()) {
    m_nState = 1;
    update();
  }
  m_Timer.stop();
}

// ---- painting -------------------------------------------------------------------

int QV_cButton::FaceSlot() const {
  if (IsToggle()) return (m_pBOOL && m_pBOOL->load() != 0 && isEnabled()) ? 1 : 0;
  return std::clamp(m_nState, 0, 2);
}

void QV_cButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), *GetDefaultBrush());
  const QImage& face = m_bmpImage[FaceSlot()];
  if (!face.isNull()) painter.drawImage(QPoint(0, 0), face, QRect(QPoint(0, 0), size()));
  if (!IsToggle()) return;

  painter.setPen(ToQColor(isEnabled() ? kToggleTextOn : kToggleTextOff));
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
  if (m_nTopBlank == 0) {
    painter.setFont(font());
    painter.drawText(QRect(kTextAt, size()), flags, m_strText);
    return;
  }
  const bool logOut = m_nMessage == UM_BTN_SESSION && QV_cUserDB::GetPermision() == 0;
  painter.setFont(m_hFont);
  painter.drawText(QRect(QPoint(kBigTextLeft, m_nTopBlank), size()), flags,
                   logOut ? QV_cMultiLanguage::GetTrans(QStringLiteral("Log-Out")) : m_strText);
}
