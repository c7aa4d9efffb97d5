/*
 * Turns the program's style numbers and COLORREF values into cosmetic Qt pens and solid brushes
 * that a panel keeps, and resets all of them to black.
 */
#include "QV_cDrawObject.h"

#include "color_ref.h"

QPen QV_cDrawObject::MakePen(int style, int width, COLORREF colour) {
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                             Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
  // A style outside 0 to PS_NULL draws a solid line: style 2 gives Qt::DotLine, 5 gives Qt::NoPen,
  // and -1 or 9 gives Qt::SolidLine.
  const Qt::PenStyle qtStyle = (style >= 0 && style <= PS_NULL) ? kStyles[style] : Qt::SolidLine;
  QPen pen(ToQColor(colour), width, qtStyle);
  pen.setCosmetic(true);  // widths are in device pixels, as on screen
  return pen;
}

void QV_cDrawObject::InitObject() {
  m_BkBrush = QBrush(Qt::black);
  m_TextColor = 0;
  m_DefaultPen = MakePen(PS_SOLID, 1, 0);
  m_SelPen = MakePen(PS_SOLID, 1, 0);
  m_DefaultBrush = QBrush(Qt::black);
  for (COLORREF& c : m_Color) c = 0;
}

void QV_cDrawObject::SetBkBrush(COLORREF colour) { m_BkBrush = QBrush(ToQColor(colour)); }
void QV_cDrawObject::SetDefaultBrush(COLORREF colour) { m_DefaultBrush = QBrush(ToQColor(colour)); }
