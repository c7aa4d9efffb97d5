#include "QV_cMapElement.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <limits>

#include "QV_cMultiLanguage.h"
#include "QV_cUtil.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int kCircleRadius = 14;
constexpr int kIconSize = 16;
constexpr int kLabelGap = 20;  // from the point down to the top of the label

QV_cMapElement::MapInfoWriter s_writer = nullptr;

// The leading number of a stored text, as atof reads it, but independent of
// the process locale; 0 when there is none.
double Number(const QString& text) {
  const QByteArray bytes = text.trimmed().toLatin1();
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  if (std::from_chars(begin, end, value).ec != std::errc()) return 0;
  return value;
}

// Truncation towards zero, kept inside int for any stored text.
int ToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(v);
}

QString Fraction(double v) { return QString::asprintf("%0.5f", v); }

// The pictures of the Icon folder, loaded once per file and shared by every
// element (QImage data is shared on copy). A missing file caches a null image.
const QImage& CachedImage(const QString& path) {
  static QHash<QString, QImage> cache;
  auto found = cache.find(path);
  if (found == cache.end()) found = cache.insert(path, QImage(path));
  return *found;
}

// Text with its top left at (x, y), in the painter's font, pen and background.
void DrawTextAt(QPainter* dc, int x, int y, const QString& text) {
  dc->drawText(QPoint(x, y + dc->fontMetrics().ascent()), text);
}

}  // namespace

const char* const QV_cMapElement::s_strKind[4] = {"", "SENSOR", "CONTROL", "CAMERA"};

const char* const QV_cMapElement::s_strIconFile[kIconCount] = {
    "folder_inert16.bmp",  // 0 group with no DVR connected
    "folder_close16.bmp",  // 1 group with a DVR connected
    "connect_no.bmp",      // 2 DVR not connected
    "connect_int.bmp",     // 3 DVR connecting
    "connect_yes.bmp",     // 4 DVR connected
    "sen_off.bmp",         // 5 sensor, DVR off line
    "ctl_off.bmp",         // 6 control output, DVR off line
    "cam_non.bmp",         // 7 camera without live video
    "sen_on.bmp",          // 8 sensor, DVR on line
    "ctl_on.bmp",          // 9 control output, DVR on line
    "cam_con.bmp",         // 10 camera with live video
};

void QV_cMapElement::SetMapInfoWriter(MapInfoWriter writer) { s_writer = writer; }

QV_cMapElement::QV_cMapElement() {
  InitObject();
  LoadIconImage();
  m_Pen = MakePen(PS_SOLID, 2, RGB(0, 0, 0));
}

void QV_cMapElement::LoadIconImage() {
  const QString folder = QV_cUtil::GetCurrPath(1) + "Icon/";
  m_pNoSignal = CachedImage(folder + "NoSignal.BMP");
  for (int i = 0; i < kIconCount; ++i) {
    m_pIcon[i] = CachedImage(folder + s_strIconFile[i]);
    m_bIcon[i] = m_pIcon[i].isNull() ? 0 : 1;
  }
}

int QV_cMapElement::Kind() const {
  if (strOName.isEmpty()) return 0;
  const QChar first = strOName.front();
  return (first >= '1' && first <= '3') ? first.unicode() - '0' : 0;
}

QPoint QV_cMapElement::Point(const QRect& map) const {
  const int right = map.x() + map.width();
  const int bottom = map.y() + map.height();
  return {ToInt(Number(strX) * right), ToInt(Number(strY) * bottom)};
}

QPoint QV_cMapElement::PreviewCentre(const QRect& map) const {
  const QPoint P = Point(map);
  const double a = Number(strAngle) * kRadiansPerDegree;
  return {ToInt(P.x() + std::cos(a) * m_nDistance), ToInt(P.y() + std::sin(a) * m_nDistance)};
}

void QV_cMapElement::SetPos(const QString& x, const QString& y) {
  const double vx = Number(x);
  const double vy = Number(y);
  strX = vx < 0 ? "0.9" : vx > 1 ? "0.1" : x;
  strY = vy < 0 ? "0.9" : vy > 1 ? "0.1" : y;
}

void QV_cMapElement::SetPos(const QRect& map, const QPoint& pt) {
  if (map.width() <= 0 || map.height() <= 0) return;  // no fraction of an empty map
  strX = Fraction(double(pt.x()) / map.width());
  strY = Fraction(double(pt.y()) / map.height());
  WriteRow();
}

void QV_cMapElement::SetAngle(const QRect& map, const QPoint& pt) {
  const double dx = Number(strX) * (map.x() + map.width()) - pt.x();
  const double dy = Number(strY) * (map.y() + map.height()) - pt.y();
  if (dx == 0 && dy == 0) return;  // no direction: keep the angle
  // Stored between 450 and 810; only its cosine and sine are ever used.
  double a = std::atan(dy / dx) / kRadiansPerDegree + 360;
  if (dx < 0) a += 180;
  a += 180;
  strAngle = Fraction(a);
  WriteRow();
}

QRect QV_cMapElement::GetPos(const QRect& map) const {
  if (Kind() != 3) return QRect(0, 0, 0, 0);
  const QPoint C = PreviewCentre(map);
  return QRect(C.x() - kPreviewWidth / 2, C.y() - kPreviewHeight / 2, kPreviewWidth, kPreviewHeight);
}

int QV_cMapElement::ButtonDown(const QRect& map, const QPoint& pt) const {
  const QPoint P = Point(map);
  return (pt.x() >= P.x() - 20 && pt.x() <= P.x() + 20 && pt.y() >= P.y() - 20 && pt.y() <= P.y() + 30) ? 1 : 0;
}

int QV_cMapElement::BUttonPlayerDown(const QRect& map, const QPoint& pt) const {
  if (Kind() != 3) return 0;
  const QPoint C = PreviewCentre(map);
  return (pt.x() >= C.x() - 74 && pt.x() <= C.x() + 74 && pt.y() >= C.y() - 50 && pt.y() <= C.y() + 50) ? 1 : 0;
}

QString QV_cMapElement::Label(const char* kindName) const {
  if (!*kindName) return " " + strOName + " ";
  return " " + QV_cMultiLanguage::GetTrans(QString::fromLatin1(kindName)) + strOName.mid(1) + " ";
}

void QV_cMapElement::Draw(QPainter* dc, const QRect& map, int icon) {
  if (!dc) return;
  const QPoint P = Point(map);
  const QPen callerPen = dc->pen();
  dc->setPen(m_Pen);
  dc->drawEllipse(QRect(P.x() - kCircleRadius, P.y() - kCircleRadius, 2 * kCircleRadius, 2 * kCircleRadius));
  dc->setPen(callerPen);

  if (icon >= 0 && icon < kIconCount && m_bIcon[icon]) {
    dc->drawImage(QRect(P.x() - kIconSize / 2, P.y() - kIconSize / 2, kIconSize, kIconSize), m_pIcon[icon]);
  }

  const int kind = Kind();
  if (kind == 3) {
    DrawPlayer(dc, PreviewCentre(map), icon % 2 != 0 ? 1 : 0);
    return;
  }
  const QString label = Label(s_strKind[kind]);
  const int w = dc->fontMetrics().horizontalAdvance(label);
  DrawTextAt(dc, P.x() - w / 2 - 1, P.y() + kLabelGap, label);
}

void QV_cMapElement::DrawPlayer(QPainter* dc, const QPoint& C, int noSignal) {
  const QRect box(C.x() - kPreviewWidth / 2, C.y() - kPreviewHeight / 2, kPreviewWidth, kPreviewHeight);
  if (!m_pCapture.isNull()) {
    dc->drawPixmap(box.topLeft(), m_pCapture);
  } else if (!m_pNoSignal.isNull() && noSignal) {
    dc->drawImage(box, m_pNoSignal);
  }
  DrawTextAt(dc, C.x() - 68, C.y() - 64, Label(s_strKind[3]));
}

void QV_cMapElement::Capture(const QRect& map, QWidget* wnd) {
  if (Kind() != 3 || !wnd) return;
  const QRect box = GetPos(map);
  if (m_pCapture.isNull()) {
    m_pCapture = QPixmap(kPreviewWidth, kPreviewHeight);
    m_pCapture.fill(Qt::black);
  }
  const QRect visible = box & wnd->rect();  // the part of the box inside the window
  if (visible.isEmpty()) return;
  const QPixmap part = wnd->grab(visible);
  QPainter painter(&m_pCapture);
  painter.drawPixmap(QRect(visible.topLeft() - box.topLeft(), visible.size()), part);
}

void QV_cMapElement::WriteRow() {
  if (s_writer) s_writer(this);
}
