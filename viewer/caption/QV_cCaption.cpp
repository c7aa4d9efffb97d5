/*
 * Shows three caption lines over the screen on UM_SHOW_NAME_TAG and hides them on UM_HIDE_NAME_TAG
 * or when the single-shot timer runs out.
 */
#include "caption/QV_cCaption.h"

#include <QPainter>

#include "color_ref.h"
#include "qv_messages.h"

namespace {

const QRect kPlace(50, 300, 1100, 400);
constexpr int kCaptionLineStep = 150;

}  // namespace

QV_cCaption::QV_cCaption(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Only the text shows over the screen.
  setAttribute(Qt::WA_TranslucentBackground);
  // Clicks pass through to whatever lies underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setGeometry(kPlace);
  m_hFont = font();
  m_hFont.setPixelSize(96);
  m_hFont.setBold(true);
  m_Timer.setSingleShot(true);
  m_Timer.setInterval(kShowMs);
  QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { hide(); });
  OnInitDialog();
}

QV_cCaption::~QV_cCaption() { DeleteWnd(); }

LRESULT QV_cCaption::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == UM_SHOW_NAME_TAG) {
    // A null parameter keeps the previous lines but still shows the caption; a non-null one must
    // point to at least three strings.
    if (const auto* lines = FromParam<const QString>(wParam)) {
      for (int i = 0; i < 3; ++i) m_strLine[i] = lines[i];
    }
    show();
    update();
    // Restarting the single-shot timer gives each show a full kShowMs.
    m_Timer.start();
  } else if (msg == UM_HIDE_NAME_TAG) {
    hide();
    m_Timer.stop();
  }
  return 0;
}

void QV_cCaption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With Source mode the transparent fill replaces the old pixels, so earlier text does not stay
  // on the see-through window.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setFont(m_hFont);
  painter.setPen(ToQColor(RGB(0, 128, 0)));
  for (int i = 0; i < 3; ++i)
    painter.drawText(QRect(1, i * kCaptionLineStep, width(), kCaptionLineStep), Qt::AlignLeft | Qt::AlignTop, m_strLine[i]);
}
