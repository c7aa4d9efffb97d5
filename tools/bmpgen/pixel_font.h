#pragma once
// A 5 x 7 pixel font, so the pictures' lettering is the same on every build
// machine whatever fonts it has installed.
#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

class QPainter;

namespace pixel_font {

// Size of text drawn with each font pixel scale x scale screen pixels.
QSize TextSize(const QString& text, int scale);

// Largest scale (at least 1) at which text fits into the given size.
int FittingScale(const QString& text, QSize room);

// Draws text with its top left corner at topLeft. Letters are upper-cased;
// characters the font lacks are left blank.
void DrawText(QPainter& painter, QPoint topLeft, const QString& text, int scale, QColor colour);

}  // namespace pixel_font
