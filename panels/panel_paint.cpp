/*
 * Places text by its top-left or right edge, and loads icons from the program's Icon folder.
 */
#include "panel_paint.h"

#include <QFontMetrics>

#include "QV_cUtil.h"

void DrawTextAt(QPainter& painter, int x, int y, const QString& text) {
  // drawText takes a baseline point, so adding the font's ascent turns y into the text's top.
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

void DrawTextEndingAt(QPainter& painter, int x, int y, const QString& text) {
  // Moves left by the text's advance width so that its right edge lands on x.
  DrawTextAt(painter, x - painter.fontMetrics().horizontalAdvance(text), y, text);
}

QImage LoadIconFile(const QString& name) { return QImage(QV_cUtil::GetCurrPath(1) + "Icon/" + name); }
