#pragma once
// Colour numbers of the form 0x00BBGGRR, as the program's tables give them.
#include <QColor>

#include "qv_types.h"

inline QColor ToQColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
inline COLORREF ToColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
