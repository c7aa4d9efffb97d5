/*
 * OnShowMessage copies the three lines, measures the widest with the 48-pixel font, places the tag
 * from the pointer and the main window's frame, shows it and restarts the ten-second hide timer.
 */
#include "caption/QV_cNewCaption.h"

#include <algorithm>

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "color_ref.h"
#include "qv_messages.h"

namespace {

constexpr int kEdge = 10;         // kept inside the main window
constexpr int kPadding = 20;      // added to the widest line
constexpr int kAbovePointer = 45;
constexpr int kNewCaptionLineStep = 50;

}  // namespace

QV_cNewCaption::QV_cNewCaption(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  m_hFont = font();
  m_hFont.setPixelSize(48);
  m_hFont.setBold(true);
  m_Timer.setSingleShot(true);
  m_Timer.setInterval(kShowMs);
  QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { hide(); });
  OnInitDialog();
}

QV_cNewCaption::~QV_cNewCaption() { DeleteWnd(); }

void QV_cNewCaption::SetNameTag(const QString& line1, const QString& line2, const QString& line3) {
  m_strLine[0] = line1;
  m_strLine[1] = line2;
  m_strLine[2] = line3;
  update();
}

void QV_cNewCaption::SetNameTag(const QString* lines) {
  // A null array leaves the current lines unchanged.
  if (lines) SetNameTag(lines[0], lines[1], lines[2]);
}

QRect QV_cNewCaption::NameTagRect(const QPoint& pointer, int widest, const QRect& mainWindow) {
  const int width = widest + kPadding;
  int x = pointer.x() - width / 2;
  // Example: pointer x 100, widest 180 gives width 200 and x 0; with the main window's left edge
  // at 0, x moves to 10.
  if (x - kEdge < mainWindow.left()) x = mainWindow.left() + kEdge;
  const int right = mainWindow.left() + mainWindow.width();
  // Example: pointer x 950, width 200, right edge 1000: x 850 gives 1060 > 1000, so x moves back
  // by 60 to 790. This clamp runs second, so it wins in a window narrower than width + 20.
  if (x + width + kEdge > right) x -= x + width + kEdge - right;
  return {x, pointer.y() - kAbovePointer, width, kHeight};
}

QRect QV_cNewCaption::MainWindowRect() const {
  // Frame geometry of the parent's top-level window, in screen coordinates like QCursor::pos();
  // without a parent the primary screen, and without a screen an empty rectangle.
  if (parentWidget()) return parentWidget()->window()->frameGeometry();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

void QV_cNewCaption::OnShowMessage(const QString* lines, LPARAM) {
  SetNameTag(lines);
  const QFontMetrics metrics(m_hFont);
  int widest = 0;
  for (const QString& line : m_strLine) widest = std::max(widest, metrics.horizontalAdvance(line));
  setGeometry(NameTagRect(QCursor::pos(), widest, MainWindowRect()));
  show();
  // Unlike the show call, this tag also takes activation.
  activateWindow();
  m_Timer.start();
}

LRESULT QV_cNewCaption::OnMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == UM_HIDE_NAME_TAG) hide();
  return 0;
}

void QV_cNewCaption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.setFont(m_hFont);
  painter.setPen(ToQColor(RGB(0, 255, 0)));
  // Three 50-pixel rows fill the 150-pixel height, each starting kEdge in from the left.
  for (int i = 0; i < 3; ++i)
    painter.drawText(QRect(kEdge, i * kNewCaptionLineStep, width(), kNewCaptionLineStep), Qt::AlignLeft | Qt::AlignTop, m_strLine[i]);
}
