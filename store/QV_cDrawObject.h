#pragma once
// Pens, brushes and colours shared by an owner-drawn panel: a second base of
// the program's panels and of the map element. Until InitObject runs the pens
// and brushes draw nothing.
#include <QBrush>
#include <QPen>

#include "qv_types.h"

// Pen styles as the program's tables number them.
enum QV_PEN_STYLE { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };

class QV_cDrawObject {
 public:
  // Everything black: both brushes solid, both pens solid and 1 pixel wide.
  void InitObject();

  void SetDefaultPen(int style, int width, COLORREF colour) { m_DefaultPen = MakePen(style, width, colour); }
  void SetSelPen(int style, int width, COLORREF colour) { m_SelPen = MakePen(style, width, colour); }
  void SetBkBrush(COLORREF colour);
  void SetDefaultBrush(COLORREF colour);
  void SetTextColor(COLORREF colour) { m_TextColor = colour; }
  void SetColor_01(COLORREF c) { m_Color[0] = c; }
  void SetColor_02(COLORREF c) { m_Color[1] = c; }
  void SetColor_03(COLORREF c) { m_Color[2] = c; }
  void SetColor_04(COLORREF c) { m_Color[3] = c; }
  void SetColor_05(COLORREF c) { m_Color[4] = c; }

  QPen* GetDefaultPen() { return &m_DefaultPen; }
  QPen* GetSelPen() { return &m_SelPen; }
  QBrush* GetBkBrush() { return &m_BkBrush; }
  QBrush* GetDefaultBrush() { return &m_DefaultBrush; }
  COLORREF GetTextColor() const { return m_TextColor; }
  COLORREF GetColor_01() const { return m_Color[0]; }
  COLORREF GetColor_02() const { return m_Color[1]; }
  COLORREF GetColor_03() const { return m_Color[2]; }
  COLORREF GetColor_04() const { return m_Color[3]; }
  COLORREF GetColor_05() const { return m_Color[4]; }

  static QPen MakePen(int style, int width, COLORREF colour);

 private:
  QPen m_DefaultPen{Qt::NoPen};
  QPen m_SelPen{Qt::NoPen};
  QBrush m_BkBrush{Qt::NoBrush};
  COLORREF m_TextColor = 0;
  QBrush m_DefaultBrush{Qt::NoBrush};
  COLORREF m_Color[5] = {};
};
