/*
 * Sets up the shared drawing object and paints frames, captions and the volume wedge. The painting
 * functions read the pens, brushes and colours that SetUpPageLook sets on that object.
 */
#include "page_paint.h"

#include <QFontMetrics>

#include "color_ref.h"
#include "panel_text.h"

namespace page_paint {

void SetUpPageLook(QV_cDrawObject& look) {
  look.InitObject();
  look.SetColor_01(RGB(110, 128, 110));
  look.SetTextColor(kGreen);
  look.SetSelPen(PS_SOLID, 1, kGreen);
  look.SetDefaultPen(PS_SOLID, 1, kDarkGreen);
  look.SetColor_02(kDarkGreen);
  look.SetColor_03(kGreen);
}

void DrawFrame(QPainter& painter, QV_cDrawObject& look, const QRect& frame, bool lit) {
  painter.fillRect(frame, *look.GetBkBrush());
  painter.setPen(lit ? *look.GetSelPen() : *look.GetDefaultPen());
  painter.setBrush(Qt::NoBrush);
  // The outline is one pixel smaller on each far edge, so the pen stays inside frame.
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

QString FrameCaption(const char* text) {
  return QStringLiteral(" %1 ").arg(PanelText(text));
}

void DrawCaption(QPainter& painter, const QV_cDrawObject& look, QPoint at, const QString& text, bool lit) {
  const QFontMetrics metrics = painter.fontMetrics();
  painter.fillRect(QRect(at, QSize(metrics.horizontalAdvance(text), metrics.height())), Qt::black);
  painter.setPen(ToQColor(lit ? look.GetColor_03() : look.GetColor_02()));
  painter.drawText(QPoint(at.x(), at.y() + metrics.ascent()), text);
}

// Example: volume 100 gives trunc(45 + 155) + 1 = 201, the right edge of kVolumeRect; volume 0
// gives 156.
int VolumeFillRight(int volume) { return int(volume * 0.45 + 155) + 1; }

// Draws three layers: the grey triangle below the slope, then the fill up to the volume, then the
// upper triangle over it with the default brush. Only the fill below the slope stays visible, and
// save/restore hands the painter's pen and brush back unchanged.
void DrawVolumeWedge(QPainter& painter, QV_cDrawObject& look, int volume, bool connected) {
  painter.save();
  const QPoint empty[] = {{155, 50}, {200, 50}, {200, 35}};
  painter.setPen(ToQColor(kGrey));
  painter.setBrush(ToQColor(kGrey));
  painter.drawPolygon(empty, 3);
  const QColor fill = ToQColor(connected ? kGreen : kDarkGreen);
  painter.fillRect(EdgeRect(155, 35, VolumeFillRight(volume), 51), fill);
  const QPoint mask[] = {{155, 50}, {155, 35}, {200, 35}};
  painter.setPen(QPen(Qt::black));
  painter.setBrush(*look.GetDefaultBrush());
  painter.drawPolygon(mask, 3);
  painter.restore();
}

}  // namespace page_paint
