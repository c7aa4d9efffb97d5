#pragma once
// Small drawing helpers of the owner-drawn panels.
#include <QImage>
#include <QPainter>
#include <QString>

// Writes text with its top-left corner at (x, y), in the painter's font and
// pen, as plain text.
void DrawTextAt(QPainter& painter, int x, int y, const QString& text);
// Writes text so that it ends at x.
void DrawTextEndingAt(QPainter& painter, int x, int y, const QString& text);

// The bitmap file name of the program's Icon folder; an empty image when it
// does not load.
QImage LoadIconFile(const QString& name);
