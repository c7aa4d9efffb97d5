/*
 * Paints the marks drawn over each picture: the group number, record dot, playback mark,
 * timestamp, end-of-playback band and selection frame. TimeStamp and OverlayStamp keep what they
 * draw in a cached image and rebuild it only when its inputs change, so repeated paints just blit
 * it.
 */
#include "decode/picture_overlay.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>

namespace {

// COLORREF keeps red in the low byte and blue in the third, so 0x0000FF becomes red.
QColor ToColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Text is placed by its top-left corner, on a transparent background.
void DrawTextAt(QPainter& painter, QPoint topLeft, const QString& text, const QColor& color) {
  painter.setPen(color);
  // Each text gets a fixed 200 x 40 box, and anything past it is clipped.
  painter.drawText(QRect(topLeft, QSize(200, 40)), Qt::AlignLeft | Qt::AlignTop, text);
}

// The text drawn in the outline colour at each offset, then in white on top.
void DrawOutlinedText(QPainter& painter, QPoint origin, const QString& text, const QColor& outline,
                      std::initializer_list<QPoint> outlineAt, QPoint textAt) {
  for (QPoint at : outlineAt) DrawTextAt(painter, origin + at, text, outline);
  DrawTextAt(painter, origin + textAt, text, Qt::white);
}

QFont OverlayFont() {
  QFont font;
  font.setPixelSize(14);
  font.setBold(true);
  return font;
}

}  // namespace

void DrawPictureOverlays(QPainter& painter, QPoint origin, const PictureOverlay& overlay) {
  // Tests the same three conditions as the blocks below; when none holds, nothing is drawn and the
  // painter is not saved.
  const bool any = overlay.groupNumber != 0 || (overlay.streamMode && (overlay.recordDot || !overlay.live));
  if (!any) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setFont(OverlayFont());

  if (overlay.groupNumber != 0) {
    // Four copies 2 pixels above, below, left and right of (30, 20) outline the number.
    DrawOutlinedText(painter, origin, QString::number(overlay.groupNumber), Qt::black,
                     {{30, 18}, {30, 22}, {28, 20}, {32, 20}}, {30, 20});
  }
  if (overlay.recordDot && overlay.streamMode) {
    // The dot covers pixels 5..11 in both directions: a 1-pixel black rim
    // around the fill.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ToColor(kRecordDotColor));
    painter.drawEllipse(QRect(origin + QPoint(5, 5), QSize(6, 6)));
  }
  if (overlay.streamMode && !overlay.live) {
    // The mark's outline copies sit on the four diagonals of (19, 2).
    DrawOutlinedText(painter, origin, QStringLiteral("pb"), ToColor(kPlaybackMarkColor),
                     {{18, 1}, {20, 1}, {18, 3}, {20, 3}}, {19, 2});
  }
  painter.restore();
}

void TimeStamp::Draw(QPainter& painter, const QRect& picture, const QString& text) {
  if (text.isEmpty()) return;
  if (text != text_) {
    text_ = text;
    // The extra 2 pixels make room for the outline, which reaches 1 pixel past the white text on
    // each side.
    const QSize size = QFontMetrics(OverlayFont()).size(Qt::TextSingleLine, text) + QSize(2, 2);
    image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    QPainter stamp(&image_);
    stamp.setFont(OverlayFont());
    DrawOutlinedText(stamp, QPoint(0, 0), text, Qt::black, {{0, 1}, {2, 1}, {1, 0}, {1, 2}}, {1, 1});
  }
  // The stamp is placed 4 pixels in from the picture's left edge, with its bottom 2 pixels above
  // the picture's bottom.
  painter.drawImage(QPoint(picture.left() + 4, picture.bottom() - 2 - image_.height()), image_);
}

void DrawPlaybackEnd(QPainter& painter, const QRect& picture, const QString& text) {
  painter.save();
  QFont font = OverlayFont();
  // The text size is an eighth of the picture height, kept within 12..32: a height of 480 gives 32
  // and a height of 80 gives 12. The band is twice that size tall, centred.
  font.setPixelSize(std::clamp(picture.height() / 8, 12, 32));
  painter.setFont(font);
  const QRect band(picture.left(), picture.center().y() - font.pixelSize(), picture.width(), 2 * font.pixelSize());
  painter.fillRect(band, QColor(0, 0, 0, 160));
  painter.setPen(Qt::white);
  painter.drawText(band, Qt::AlignCenter, text);
  painter.restore();
}

void DrawSelectionFrame(QPainter& painter, QSize clientSize, bool selected) {
  const QColor color = ToColor(selected ? kSelectedFrameColor : kUnselectedFrameColor);
  const int w = clientSize.width();
  const int h = clientSize.height();
  const int b = kPictureBorder;
  painter.fillRect(0, 0, w, b, color);
  painter.fillRect(0, h - b, w, b, color);
  // The side bars run between the top and bottom bars, so each corner is filled once.
  painter.fillRect(0, b, b, h - 2 * b, color);
  painter.fillRect(w - b, b, b, h - 2 * b, color);
}

void OverlayStamp::Draw(QPainter& painter, QPoint origin, const PictureOverlay& overlay) {
  const bool dot = overlay.streamMode && overlay.recordDot;
  const bool pb = overlay.streamMode && !overlay.live;
  if (overlay.groupNumber == 0 && !dot && !pb) return;
  // The cache key is the three flags that decide what is drawn; changes to the other fields of
  // overlay do not rebuild the image.
  if (image_.isNull() || groupNumber_ != overlay.groupNumber || dot_ != dot || pb_ != pb) {
    groupNumber_ = overlay.groupNumber;
    dot_ = dot;
    pb_ = pb;
    image_ = QImage(kStampSize, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    QPainter stamp(&image_);
    DrawPictureOverlays(stamp, QPoint(0, 0), overlay);
  }
  painter.drawImage(origin, image_);
}
