#pragma once
// The look the setting pages share: one fixed font so text measures the
// same on every machine, the pages' background colour, and text placed the
// way the page layouts give it (by the top-left corner of the text).
#include <QFont>
#include <QString>

#include "qv_types.h"

class QComboBox;
class QLineEdit;
class QPainter;
class QV_cDvrInfo;
class QWidget;

namespace page_style {

// Pitch of the rows in every setting table.
inline constexpr int kRowStep = 19;

constexpr COLORREF kBackground = RGB(236, 233, 216);
constexpr COLORREF kGreyText = RGB(172, 169, 153);  // rows the DVR does not have
constexpr COLORREF kBlackText = RGB(0, 0, 0);

// DejaVu Sans at 11 pixels.
QFont DialogFont();

// Font and background of a page or a control host.
void Prepare(QWidget* page);

// Text with its top-left corner at (x, y).
void DrawTextAt(QPainter& p, int x, int y, const QString& text);
// A line of one pixel from (x0, y) to (x1, y) / from (x, y0) to (x, y1).
void HLine(QPainter& p, int x0, int x1, int y);
void VLine(QPainter& p, int x, int y0, int y1);

// The sixteen channel rows of the Setup and Action tables, row i (1-16)
// with a line 19 pixels lower per row at lineY + 19 i (one more line closes
// the last row) and its label at (labelX, labelY + 19 i): the channel's name
// in black for the first `rows` rows, "CH %2d." in grey for the others.
struct ChannelRows {
  int labelX;
  int labelY;
  int lineY;
  int lineRight;
};
void DrawChannelRows(QPainter& p, const QV_cDvrInfo* info, int rows, const ChannelRows& where);

// Filling a control from the block is not the operator's change: no signal.
void SelectQuietly(QComboBox* list, int entry);
void ShowQuietly(QLineEdit* edit, const QString& text);

// The translation of an English text of the user interface.
QString Tr(const char* text);

}  // namespace page_style
