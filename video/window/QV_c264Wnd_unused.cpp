// Members of the video window that the library keeps in its interface but
// that nothing in the program calls: diagnostic drawing over the picture, an
// older in-picture menu, a picture dump and an older context menu.
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "QV_cMultiLanguage.h"
#include "color_ref.h"
#include "decode/picture_overlay.h"
#include "program_folder.h"
#include "window/QV_c264Wnd.h"

namespace {

constexpr COLORREF kMenuPen = 0x8080FF;
constexpr COLORREF kMenuBrush = 0x4C2C24;
constexpr COLORREF kMenuButtonPen = 0x0080FF;
constexpr COLORREF kMenuButtonBrush = 0x40FF40;
constexpr COLORREF kMenuLabel = 0x4080FF;
constexpr COLORREF kAddInfoColor = 0x8000FF;
constexpr COLORREF kBufferCountColor = 0x40A400;

// Draws left- and top-aligned text in a 400×40 box at `at`; longer text is clipped to that box.
void TextAt(QPainter& painter, QPoint at, const QString& text, const QColor& color) {
  painter.setPen(color);
  painter.drawText(QRect(at, QSize(400, 40)), Qt::AlignLeft | Qt::AlignTop, text);
}

// The widget's size less kPictureBorder on each of its four sides.
QSize PictureSize(const QWidget& w) { return w.size() - QSize(2 * kPictureBorder, 2 * kPictureBorder); }

// Low byte first, as BMP headers store numbers: 24 becomes 0x18, 0x00.
void PutLe16(QByteArray& out, int offset, std::uint16_t v) {
  out[offset] = char(v & 0xFF);
  out[offset + 1] = char(v >> 8);
}
// Byte i holds bits 8i to 8i+7, so 54 becomes 0x36 0x00 0x00 0x00.
void PutLe32(QByteArray& out, int offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[offset + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Draws a band 35 pixels tall, from 45 to 10 pixels above the picture's bottom, inset 20 pixels
// from each side. It ORs its pen and brush into the picture and restores the painter afterwards.
void QV_c264Wnd::DrawMenu(QPainter& painter) {
  const QSize s = PictureSize(*this);
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);  // a merged pen
  painter.setPen(QPen(ToQColor(kMenuPen), 1));
  painter.setBrush(ToQColor(kMenuBrush));
  painter.drawRoundedRect(QRect(QPoint(20, s.height() - 45), QPoint(s.width() - 20, s.height() - 10)), 10, 10);
  painter.restore();
}

void QV_c264Wnd::DrawMenu(QPainter& painter, int scaled) {
  DrawMenu(painter);
  const QSize s = PictureSize(*this);
  // Scaled: the buttons grow with the window against a D1 picture.
  const double factor = scaled ? std::max(s.width(), 1) / 720.0 : 1.0;
  // The side is 30 pixels scaled, never under 8. A 360-wide picture gives factor 0.5 and 15
  // pixels; a 100-wide picture gives 4, raised to 8.
  const int button = std::max(int(30 * factor), 8);
  // This is the same band DrawMenu draws; it is kept for CommandMenu's hit tests.
  m_rcMenu = QRect(QPoint(20, s.height() - 45), QPoint(s.width() - 20, s.height() - 10));
  // All ten slots are cleared, so slots 4 to 8 stay empty and never match a point.
  m_rcMenuButton.fill(QRect());
  m_rcMenuButton[0] = QRect(m_rcMenu.right() - 20, m_rcMenu.top() + 4, 14, 14);  // close box
  // Buttons 1 to 3 run left to right with 8-pixel gaps; at size 30 their left edges sit at
  // left+10, +48 and +86.
  for (int i = 0; i < 3; ++i)
    m_rcMenuButton[1 + i] = QRect(m_rcMenu.left() + 10 + i * (button + 8), m_rcMenu.top() + 2, button, button);
  m_rcMenuButton[9] = m_rcMenuButton[0];
  painter.save();
  painter.setPen(QPen(ToQColor(kMenuButtonPen), 1));
  painter.setBrush(ToQColor(kMenuButtonBrush));
  for (int i = 1; i <= 3; ++i) painter.drawRoundedRect(m_rcMenuButton[i], 5, 5);
  painter.drawRect(m_rcMenuButton[0]);
  painter.setPen(ToQColor(kMenuLabel));
  painter.drawText(m_rcMenuButton[0], Qt::AlignCenter, QStringLiteral("x"));
  const char* labels[] = {"<<", "||", ">>"};
  for (int i = 0; i < 3; ++i) painter.drawText(m_rcMenuButton[1 + i], Qt::AlignCenter, QString::fromLatin1(labels[i]));
  painter.restore();
}

// Returns the 1-based slot of the first rectangle from the last scaled DrawMenu that contains
// point, or 0 when none does. A hit on the close box (slot 0) returns 1 and sets m_bMenuFlag.
int QV_c264Wnd::CommandMenu(QPoint point) {
  for (int i = 0; i < int(m_rcMenuButton.size()); ++i) {
    if (!m_rcMenuButton[i].contains(point)) continue;
    if (i == 0) m_bMenuFlag = 1;
    if (i == 9) m_bHighlighted = 0;
    return i + 1;
  }
  return 0;
}

void QV_c264Wnd::DrawRopMenu(QPainter& painter) {
  painter.save();
  painter.setPen(QColor(0, 255, 0));
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < 3; ++i) painter.drawRect(QRect(QPoint(0, 0), QPoint(100, 100)));
  painter.restore();
}

void QV_c264Wnd::DrawAddInfo(QPainter& painter) {
  painter.save();
  painter.setFont(font());
  TextAt(painter, {20, 40}, m_strAddInfo, ToQColor(kAddInfoColor));
  painter.restore();
}

void QV_c264Wnd::DrawBuffering(QPainter& painter) {
  const QString text = QStringLiteral("Buffering..");
  painter.save();
  // The text is drawn black one pixel diagonally around (16,2), then white on top, so its outline
  // reads on any picture.
  for (QPoint at : {QPoint(15, 1), QPoint(17, 1), QPoint(15, 3), QPoint(17, 3)}) TextAt(painter, at, text, Qt::black);
  TextAt(painter, {16, 2}, text, Qt::white);
  painter.restore();
}

void QV_c264Wnd::DrawDisPlayerInfo(QPainter& painter) {
  painter.save();
  TextAt(painter, {15, 70}, QString::asprintf("BufferCount : %02d", m_pPlay->m_Queue.Size()), ToQColor(kBufferCountColor));
  painter.restore();
}

// Converts to RGB888 and pads rows to multiples of 4 bytes; a width of 5 gives 15 bytes, padded to
// 16. The 54-byte header is a 14-byte file header followed by a 40-byte info header.
bool QV_c264Wnd::SaveCapture() {
  const QImage shown = ShownImage();
  if (shown.isNull()) return false;
  const QImage picture = shown.convertToFormat(QImage::Format_RGB888);
  const int w = picture.width();
  const int h = picture.height();
  const int stride = (w * 3 + 3) & ~3;
  QByteArray bmp(54 + stride * h, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe32(bmp, 2, std::uint32_t(54 + w * h * 3));
  // Pixel data starts right after both headers; the info header declares its own size of 40, a
  // positive height (bottom-up rows), one plane and 24 bits per pixel.
  PutLe32(bmp, 10, 54);
  PutLe32(bmp, 14, 40);
  PutLe32(bmp, 18, std::uint32_t(w));
  PutLe32(bmp, 22, std::uint32_t(h));
  PutLe16(bmp, 26, 1);
  PutLe16(bmp, 28, 24);
  for (int y = 0; y < h; ++y) {  // bottom-up rows of blue, green, red
    // A positive height means the file's first row is the picture's bottom row.
    const uchar* src = picture.constScanLine(h - 1 - y);
    char* dst = bmp.data() + 54 + y * stride;
    for (int x = 0; x < w; ++x) {
      // BMP stores blue first, so red and blue swap places.
      dst[3 * x] = char(src[3 * x + 2]);
      dst[3 * x + 1] = char(src[3 * x + 1]);
      dst[3 * x + 2] = char(src[3 * x]);
    }
  }
  const QString path = QString::fromStdString(program_folder::File("Icon/TmpCapture.bmp").string());
  // The earlier capture is removed first, so a failed write leaves no old picture under that name.
  QFile::remove(path);
  QFile file(path);
  // True only when the file opens and every byte is written.
  return file.open(QIODevice::WriteOnly) && file.write(bmp) == bmp.size();
}

// Picks the items by placement, and the first matching case wins: a grouped or maximised window
// gets only Return Viewer. Labels are translated only in stream mode, and an id of 0 is a
// separator.
void QV_c264Wnd::ShowMenu_02(QPoint globalPos) {
  const bool stream = GetType() == kStreamMode;
  auto text = [stream](const char* english) {
    return stream ? QV_cMultiLanguage::GetTrans(english) : QString::fromLatin1(english);
  };
  std::vector<std::pair<int, const char*>> items;
  if (m_bInGroup || m_ePlacement == Placement::kMaximized) {
    items = {{kCmdReturnViewer, "Return Viewer"}};
  } else if (m_ePlacement == Placement::kPopup) {
    items = {{kCmdReturnViewer, "Return Viewer"}, {0, nullptr}, {kCmdShowMaximized, "Show Maximized"}};
  } else if (!stream) {
    items = {{kCmdShowControlBox, "Show Control Box"}};
  } else if (m_nGroupNumber != 0) {
    items = {{kCmdShowMaximized, "Show Maximized"}};
  } else {
    items = {{kCmdShowControlBox, "Show Control Box"},
             {0, nullptr},
             {kCmdShowDialog, "Show Dialog..."},
             {kCmdShowMaximized, "Show Maximized"}};
  }
  // The menu belongs to the window and deletes itself when closed; popup returns at once, so each
  // call builds a fresh menu.
  QMenu* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto& [id, english] : items) {
    if (id == 0) {
      menu->addSeparator();
      continue;
    }
    // The id is copied into the lambda because it runs after items, a local vector, is gone.
    QObject::connect(menu->addAction(text(english)), &QAction::triggered, this, [this, id = id] { OnCommand(id); });
  }
  menu->popup(globalPos);
}
