#pragma once
// The pictures drawn on a face. Glyphs are drawn in a square box; art pictures
// paint the whole bitmap themselves.
#include <QRectF>

#include "bitmap_table.h"
#include "face_style.h"

class QPainter;

// Draws spec.glyph into box in style.ink; false for an unknown glyph name.
bool DrawGlyph(QPainter& painter, const BitmapSpec& spec, const FaceStyle& style, QRectF box);

// Paints the art picture spec.glyph over the whole bitmap; false when unknown.
bool DrawArt(QPainter& painter, const BitmapSpec& spec);
