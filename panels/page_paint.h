#pragma once
// Drawing shared by the Live and Search pages of the side panel: their
// titled frames, captions and the volume wedge. Coordinates are the pages'
// own pixels; a rectangle given as (l, t)-(r, b) excludes r and b.
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include "QV_cDrawObject.h"

namespace page_paint {

// Colours of the pages' drawing objects.
inline constexpr COLORREF kGrey = RGB(58, 58, 58);        // empty wedge, bar tracks
inline constexpr COLORREF kGreen = RGB(0, 160, 0);        // volume while the site is connected
inline constexpr COLORREF kDarkGreen = RGB(0, 80, 0);     // volume otherwise
inline constexpr COLORREF kOrange = RGB(255, 128, 64);    // value marks, recorded runs
inline constexpr COLORREF kBrown = RGB(66, 21, 0);        // value marks of disabled lens buttons

// (l, t)-(r, b), r and b outside.
inline QRect EdgeRect(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// Where the wedge is drawn and what its repaint covers.
inline const QRect kVolumeRect = EdgeRect(155, 35, 201, 51);

// The drawing object both pages set up: frame pens and caption colours.
void SetUpPageLook(QV_cDrawObject& look);

// A frame: filled with the background brush, outlined with the selection
// pen while lit, else with the default pen.
void DrawFrame(QPainter& painter, QV_cDrawObject& look, const QRect& frame, bool lit);
// A frame's caption text: " %s " of its translation.
QString FrameCaption(const char* text);
// A caption whose top-left corner is at, opaque on black, in colour 03 while
// lit, else colour 02.
void DrawCaption(QPainter& painter, const QV_cDrawObject& look, QPoint at, const QString& text, bool lit);

// The right edge (outside) of the volume fill: trunc(volume * 0.45 + 155) + 1.
int VolumeFillRight(int volume);
// The wedge that grows to the right with the volume: green while connected,
// dark green otherwise, grey beyond the volume, masked above its slope with
// the default brush.
void DrawVolumeWedge(QPainter& painter, QV_cDrawObject& look, int volume, bool connected);

}  // namespace page_paint
