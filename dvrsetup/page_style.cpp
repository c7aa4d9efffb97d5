#include "page_style.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "QV_cMultiLanguage.h"
#include "color_ref.h"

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
  p.drawText(QRect(x, y, 10000, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void HLine(QPainter& p, int x0, int x1, int y) { p.drawLine(x0, y, x1 - 1, y); }
void VLine(QPainter& p, int x, int y0, int y1) { p.drawLine(x, y0, x, y1 - 1); }

QString EmptyRowLabel(int i) { return Tr("CH %2d.").replace(QLatin1String("%2d"), QString::asprintf("%2d", i)); }

QString Tr(const char* text) { return QV_cMultiLanguage::GetTrans(QString::fromUtf8(text)); }

}  // namespace page_style
