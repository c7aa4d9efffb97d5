/*
 * Window-side helpers shared by the alarm strip and its twin. They give the band a black
 * auto-filled background and make a bold 48-pixel font from the widget's own. They also turn a
 * notice step into a timer action and draw the notice. DrawNotice measures the notice text at (15,
 * 20) first, so the detail can start 25 pixels past its right edge.
 */
#include "alarm_band.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "color_ref.h"

namespace alarmband {

namespace {
constexpr COLORREF kBright = 0x0000FF;  // red
constexpr COLORREF kDark = 0x000050;    // dark red
constexpr int kTextX = 15, kTextY = 20;
}  // namespace

void MakeBlack(QWidget* band) {
  QPalette palette = band->palette();
  palette.setColor(QPalette::Window, Qt::black);
  band->setPalette(palette);
  band->setAutoFillBackground(true);
}

QFont NoticeFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(48);
  font.setBold(true);
  return font;
}

// Only Start uses firstTickMs; Restart always uses the 700 ms tick, and Keep leaves the timer as
// it is.
void ApplyTimer(QTimer& timer, const AlarmNotice::Step& step, int firstTickMs) {
  switch (step.timer) {
    case AlarmNotice::Timer::Start: timer.start(firstTickMs); break;
    case AlarmNotice::Timer::Restart: timer.start(AlarmNotice::kTickMs); break;
    case AlarmNotice::Timer::Stop: timer.stop(); break;
    case AlarmNotice::Timer::Keep: break;
  }
}

void DrawNotice(QPainter& painter, const AlarmNotice& notice, const QFont& font, bool detailWhenEmpty) {
  painter.setPen(ToQColor(notice.Bright() ? kBright : kDark));
  painter.setFont(font);
  const QRect drawn =
      painter.boundingRect(QRect(kTextX, kTextY, 0, 0), Qt::AlignLeft | Qt::AlignTop, notice.NoticeText());
  painter.drawText(drawn, Qt::AlignLeft | Qt::AlignTop, notice.NoticeText());
  // The notice text is drawn even when empty; the colon and the detail follow only when there is a
  // detail or the caller asks for them.
  if (notice.DetailText().isEmpty() && !detailWhenEmpty) return;
  const QRect rest(drawn.right() + 25, kTextY, painter.device()->width(), painter.device()->height());
  painter.drawText(rest, Qt::AlignLeft | Qt::AlignTop, ": " + notice.DetailText());
}

}  // namespace alarmband
