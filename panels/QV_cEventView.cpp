/*
 * Paints the detail of one event: a framed header with the DVR's name, then a fixed grid whose
 * seven labelled rows and sixteen channel columns come from constants. OnShowEvent takes ownership
 * of each record that arrives over the bus and keeps it until the next message, and paintEvent
 * draws only from that stored state. Every cell picture comes from QV_cUserDB::GetQVBitmap, chosen
 * by the event kind and by whether the channel's bit is set in that kind's mask.
 */
#include "QV_cEventView.h"

#include <QPainter>
#include <algorithm>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "color_ref.h"
#include "qv_messages.h"

namespace {

constexpr COLORREF kViewBackground = 0xFDFBFC;
constexpr COLORREF kNameColour = 0xFF0000;  // blue
// The frame's corners; the rows and columns below stay inside them.
constexpr int kLeft = 30, kRight = 592, kTop = 5, kBottom = 210;
// The rows start at y = 35, 60, 85, 110, 135, 160 and 185, which is seven rows, one for each kRows
// entry.
constexpr int kFirstRow = 35, kRowHeight = 25;
// Column n starts at 64 + 33n; the last one ends at 559 + 33 = 592, which is the frame's right
// edge.
constexpr int kChannelX = 64, kChannelWidth = 33, kChannels = 16;
constexpr int kPictureSize = 16;

struct Row {
  const char* label;
  COLORREF background;  // 0xFFFFFFFF: drawn without a background
};
// The label colours of MD, VL and SE are those of the event log's rows.
constexpr Row kRows[] = {{"CH", 0xFFFFFFFF}, {"MD", 0x8080FF},   {"VL", 0x0080FF},  {"SE", 0x00FFFF},
                         {"CTL", 0xFFFFFF},  {"REC", 0xFFFFFF}, {"TXT", 0xFFFFFF}};

// Text whose top-left corner is at (x, y), optionally on an opaque background.
void DrawEventText(QPainter& painter, int x, int y, const QString& text, const QColor* background = nullptr) {
  // A zero-size rectangle anchored at (x, y) grows to the text's extent, so the fill covers
  // exactly the text.
  const QRect box = painter.fontMetrics().boundingRect(QRect(x, y, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
  if (background) painter.fillRect(box, *background);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace

QV_cEventView::QV_cEventView(QWidget* parent) : QWidget(parent) {}

QV_cEventView::~QV_cEventView() = default;

void QV_cEventView::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  InitObject();
  m_hFont = font();
  m_hFont.setPixelSize(24);
  m_hFont.setBold(true);
}

LRESULT QV_cEventView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == UM_SHOW_EVENT) return OnShowEvent(FromParam<const QString>(wParam), FromParam<QV_SDVR_REPORT>(lParam));
  return 0;
}

LRESULT QV_cEventView::OnShowEvent(const QString* name, QV_SDVR_REPORT* record) {
  // Ownership is taken first, so a record sent with an empty name is still freed.
  std::unique_ptr<QV_SDVR_REPORT> given(record);
  if (name && !name->isEmpty()) {
    m_strDvrName = *name;
    m_pEvent = std::move(given);
  } else {
    m_strDvrName.clear();
    m_pEvent.reset();
  }
  return 0;  // the sender repaints
}

void QV_cEventView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(kViewBackground));
  painter.setPen(*GetDefaultPen());
  DrawGrid(painter);
  DrawHeader(painter);
  if (m_pEvent) DrawEvent(painter);
}

void QV_cEventView::DrawGrid(QPainter& painter) {
  painter.drawPolyline(QPolygon({{kLeft, kTop}, {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom}, {kLeft, kTop}}));
  int r = 0;
  // Labels sit 9 pixels below each row's top line; the first row's channel numbers use the same
  // offset (35 + 9 = 44).
  for (int y = kFirstRow; y <= kBottom - 1; y += kRowHeight, ++r) {
    painter.drawLine(kLeft, y, kRight, y);
    const QString label = QV_cMultiLanguage::GetTrans(kRows[r].label);
    if (kRows[r].background == 0xFFFFFFFF) {
      DrawEventText(painter, 37, y + 9, label);
    } else {
      const QColor background = ToQColor(kRows[r].background);
      DrawEventText(painter, 37, y + 9, label, &background);
    }
  }
  painter.drawLine(kChannelX, kFirstRow, kChannelX, kBottom);
  for (int n = 0; n < kChannels; ++n) {
    const int x = kChannelX + kChannelWidth * n;
    painter.drawLine(x, kFirstRow, x, kBottom);
    DrawEventText(painter, x + 10, 44, QString::asprintf("%02d", n + 1));
  }
}

void QV_cEventView::DrawHeader(QPainter& painter) {
  painter.setFont(m_hFont);
  const QString caption = QV_cMultiLanguage::GetTrans("Display DVR") + " :";
  DrawEventText(painter, 38, 10, caption);
  // The name starts at 175, or after the caption where a wider font or
  // language makes it longer.
  const int captionRight = 38 + painter.fontMetrics().horizontalAdvance(caption);
  // Example: a caption 120 wide ends at 158, so the name starts at max(175, 168) = 175; a caption
  // 150 wide moves it to 198.
  const int nameX = std::max(175, captionRight + 10);
  // Clears the name area up to the frame before drawing the new name.
  painter.fillRect(QRect(QPoint(nameX, 10), QPoint(589, 33)), ToQColor(kViewBackground));
  painter.setPen(ToQColor(kNameColour));
  DrawEventText(painter, nameX, 10, m_strDvrName);
  // Restores the pen and font that DrawGrid and DrawEvent expect.
  painter.setPen(*GetDefaultPen());
  painter.setFont(font());
}

void QV_cEventView::DrawEvent(QPainter& painter) {
  struct Kind {
    int type;
    std::int32_t mask;
    int y;
  };
  // Each y is the top of its row plus 5: MD 60, VL 85, SE 110, CTL 135, REC 160. The TXT row stays
  // empty.
  const Kind kinds[] = {{0, m_pEvent->motionMask, 65},
                        {1, m_pEvent->videoLossMask, 90},
                        {2, m_pEvent->alarmInputMask, 115},
                        {3, m_pEvent->alarmOutputMask, 140},
                        {4, m_pEvent->recordingMask, 165}};
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int n = 0; n < kChannels; ++n) {
    // The pictures start 8 pixels into each 33-pixel column.
    const int x = 72 + kChannelWidth * n;
    for (const Kind& k : kinds) {
      // Only bits 0 to 15 are shown; the unsigned cast keeps the shift and mask defined for bit
      // 15.
      const QImage* picture = QV_cUserDB::GetQVBitmap(k.type, std::uint32_t(k.mask) & (1u << n));
      if (picture && !picture->isNull()) painter.drawImage(QRect(x, k.y, kPictureSize, kPictureSize), *picture);
    }
  }
}
