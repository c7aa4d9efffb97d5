/*
 * Paints one table row into an RGB32 image. Art faces come wholly from DrawArt, while other faces
 * get a background from their FaceStyle and then a glyph centred in a square cut from the shorter
 * side. An unknown art or glyph name throws BitmapTableError.
 */
#include "bitmap_painter.h"

#include <QPainter>
#include <algorithm>

#include "face_style.h"
#include "glyphs.h"

namespace {

// Share of the shorter side that a glyph takes: buttons leave room for their
// frame, icons use nearly all of it.
double GlyphShare(const QString& face) {
  // A 48x32 button gets a 32 * 0.62 = 19.84 pixel glyph square, placed at 14.08, 6.08.
  if (face == "icon") return 0.9;
  if (face == "off" || face == "on") return 0.7;
  return 0.62;
}

void PaintFace(QPainter& painter, const BitmapSpec& spec, const FaceStyle& style) {
  painter.fillRect(QRect(0, 0, spec.width, spec.height), style.outside);
  // Without a valid frame colour the face is a flat fill; otherwise it is a framed rounded rect,
  // with the outside colour left in its corners.
  if (!style.frame.isValid()) {
    painter.fillRect(QRect(0, 0, spec.width, spec.height), style.ground);
    return;
  }
  // At least 1.5: a 32-pixel side gives 5.12.
  const double radius = std::max(1.5, std::min(spec.width, spec.height) * 0.16);
  painter.setPen(QPen(style.frame, 1));
  painter.setBrush(style.ground);
  painter.drawRoundedRect(QRectF(0.5, 0.5, spec.width - 1, spec.height - 1), radius, radius);
}

}  // namespace

QImage PaintBitmap(const BitmapSpec& spec) {
  QImage image(spec.width, spec.height, QImage::Format_RGB32);
  image.fill(palette::kBlack);  // a new QImage holds whatever was in memory
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (spec.face == "art") {
    if (!DrawArt(painter, spec)) {
      throw BitmapTableError(spec.file.toStdString() + ": unknown art '" +
                             spec.glyph.toStdString() + "'");
    }
    return image;
  }
  const FaceStyle style = StyleFor(spec.face, spec.colour);
  PaintFace(painter, spec, style);
  const double side = std::min(spec.width, spec.height) * GlyphShare(spec.face);
  const QRectF box((spec.width - side) / 2, (spec.height - side) / 2, side, side);
  if (!DrawGlyph(painter, spec, style, box)) {
    throw BitmapTableError(spec.file.toStdString() + ": unknown glyph '" +
                           spec.glyph.toStdString() + "'");
  }
  return image;
}
