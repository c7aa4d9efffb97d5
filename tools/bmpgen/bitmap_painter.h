#pragma once
// Draws one row of the bitmap table.
#include <QImage>

#include "bitmap_table.h"

// The picture of spec at its size. Throws BitmapTableError for an unknown glyph.
QImage PaintBitmap(const BitmapSpec& spec);
