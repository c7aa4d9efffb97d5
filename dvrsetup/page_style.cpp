/*
 * Applies the pages' shared font and background colour and draws text by its top-left corner. It
 * also draws the sixteen channel rows of the Setup and Action tables. Combo boxes and line edits
 * are filled with signals blocked, so loading values does not look like an operator edit. Texts
 * are translated through QV_cMultiLanguage.
 */
#include "page_style.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QWidget>

#include "QV_cMultiLanguage.h"
#include "color_ref.h"
#include "section_copy.h"

namespace page_style {

QFont DialogFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void Prepare(QWidget* page) {
  page->setFont(DialogFont());
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, ToQColor(kBackground));
  page->setPalette(palette);
  page->setAutoFillBackground(true);
}

void DrawTextAt(QPainter& p, int x, int y, const QString& text) {
  // The large rectangle anchored at (x, y), with left and top alignment, puts the text's top-left
  // corner exactly there. It leaves room for one line of any practical width.
  p.drawText(QRect(x, y, 10000, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The end is exclusive: HLine(p, 0, 10, y) draws pixels 0-9. VLine ends the same way.
void HLine(QPainter& p, int x0, int x1, int y) { p.drawLine(x0, y, x1 - 1, y); }
void VLine(QPainter& p, int x, int y0, int y1) { p.drawLine(x, y0, x, y1 - 1); }

void DrawChannelRows(QPainter& p, const QV_cDvrInfo* info, int rows, const ChannelRows& where) {
  constexpr int kRows = 16;
  // The loop runs to 17 so the seventeenth line closes row 16. The break then skips the label for
  // that extra pass.
  for (int i = 1; i <= kRows + 1; ++i) {
    p.setPen(ToQColor(kGreyText));
    HLine(p, 0, where.lineRight, where.lineY + kRowStep * i);
    if (i > kRows) break;
    const bool real = i <= rows;
    // The untranslated "CH %2d." is looked up first, then "%2d" is replaced by the padded number.
    // For example, row 6 becomes "CH  6.". A translation without "%2d" shows no number.
    const QString label = real ? ChannelName(info, i - 1)
                               : Tr("CH %2d.").replace(QLatin1String("%2d"), QString::asprintf("%2d", i));
    p.setPen(ToQColor(real ? kBlackText : kGreyText));
    DrawTextAt(p, where.labelX, where.labelY + kRowStep * i, label);
  }
}

void SelectQuietly(QComboBox* list, int entry) {
  // The blocker restores the list's signals when it goes out of scope, after setCurrentIndex.
  const QSignalBlocker quiet(list);
  list->setCurrentIndex(entry);
}

void ShowQuietly(QLineEdit* edit, const QString& text) {
  const QSignalBlocker quiet(edit);
  edit->setText(text);
}

QString Tr(const char* text) { return QV_cMultiLanguage::GetTrans(QString::fromUtf8(text)); }

}  // namespace page_style
