#pragma once
// One element of a site map: a group on the top map, a DVR site on a group
// map, or a sensor, control output or camera on a site's map. It holds its
// MapInfo row as text, places itself in a map rectangle (positions are
// fractions of the map's size), draws itself (circle, status icon, label, and
// for cameras a 144 x 96 preview box set off at an angle), answers hit tests
// and moves or turns itself from a mouse point, writing the row at once.
// UI thread only.
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include "QV_cDrawObject.h"

class QPainter;
class QWidget;

class QV_cMapElement : public QV_cDrawObject {
 public:
  static constexpr int kIconCount = 11;
  static constexpr int kPreviewWidth = 144;
  static constexpr int kPreviewHeight = 96;

  // Kind names by kind number (index 0, group or site, has none).
  static const char* const s_strKind[4];
  // Icon files of the Icon folder by icon index (see the table in the .cpp).
  static const char* const s_strIconFile[kIconCount];

  // Writes an element's position and angle to its MapInfo row. The site
  // database installs it; until then moves stay in memory.
  using MapInfoWriter = void (*)(QV_cMapElement*);
  static void SetMapInfoWriter(MapInfoWriter writer);

  QV_cMapElement();

  // Stores x and y (fraction texts) as they are, except that a value below 0
  // becomes "0.9" and one above 1 becomes "0.1". No database write.
  void SetPos(const QString& x, const QString& y);
  // Moves the point to pt of map ("%0.5f" fractions) and writes the row.
  void SetPos(const QRect& map, const QPoint& pt);
  // Turns a camera's preview towards pt and writes the row. A pt on the
  // element's point keeps the angle.
  void SetAngle(const QRect& map, const QPoint& pt);

  // Camera: the preview box as (left, top, 144, 96); other kinds all zero.
  QRect GetPos(const QRect& map) const;
  // 1 when pt lies within 20 pixels left, right and above the point, or 30 below it.
  int ButtonDown(const QRect& map, const QPoint& pt) const;
  // Camera only: 1 when pt lies on the preview box widened by 2 pixels.
  int BUttonPlayerDown(const QRect& map, const QPoint& pt) const;

  // Draws the element with the painter's current font, text colour (pen),
  // background and brush (the circle's fill). icon indexes s_strIconFile; an
  // odd icon lets a camera without a capture show the no-signal picture.
  void Draw(QPainter* dc, const QRect& map, int icon);

  // Camera only: keeps the 144 x 96 pixels of wnd (with its children, e.g.
  // the live video lying on the box) under the preview box, to stand in for
  // the live video while the map is edited.
  void Capture(const QRect& map, QWidget* wnd);
  void ReleaseCapture() { m_pCapture = QPixmap(); }
  bool HasCapture() const { return !m_pCapture.isNull(); }

  // 1 sensor, 2 control output, 3 camera, 0 group or site: the first
  // character of strOName.
  int Kind() const;
  // The element's point in map.
  QPoint Point(const QRect& map) const;
  // A camera's preview centre in map.
  QPoint PreviewCentre(const QRect& map) const;

  // The MapInfo row, as text.
  QString str_nID, strGName, strOName, str_pID;
  QString strX = "0.9", strY = "0.9";
  QString strAngle = "0.";
  QString strImgPath;
  int m_nDistance = 110;  // from the point to a camera's preview centre

 protected:
  // Takes the icons and the no-signal picture from the shared cache.
  void LoadIconImage();
  // C: the preview centre.
  void DrawPlayer(QPainter* dc, const QPoint& C, int noSignal);

 private:
  QString Label(const char* kindName) const;
  void WriteRow();

  QImage m_pNoSignal;            // null when "NoSignal.BMP" did not load
  QPixmap m_pCapture;            // null until Capture
  QImage m_pIcon[kIconCount];    // shared with every other element
  int m_bIcon[kIconCount] = {};  // non-zero when icon i loaded
  QPen m_Pen;
};
