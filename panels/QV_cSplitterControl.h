#pragma once
// The bar between the page area and the comment list of the side panel. It
// is dragged along its axis with a line showing where it will go, clamped to
// the range its parent sets; on release it moves there and tells its parent
// the distance with UM_SPLITTER_MOVED (sent, a QV_sSplitterNotify).
#include <QPoint>
#include <QRect>
#include <QWidget>

class QRubberBand;

class QV_cSplitterControl : public QWidget {
 public:
  static constexpr int kThickness = 5;

  explicit QV_cSplitterControl(QWidget* parent, int id = 1002);

  // Placed over place: a bar across its longer side, kThickness thick;
  // vertical (axis 1) when place is narrower than high, else horizontal (2).
  void CreateOver(const QRect& place);
  // Drag limits in the parent's coordinates: root - below to root + above;
  // a negative root is the bar's own centre.
  void SetDragRange(int below, int above, int root);
  void MoveCenterTo(QPoint pt);  // parent coordinates
  int GetAxis() const { return m_nAxis; }
  int LowLimit() const { return m_nLowLimit; }
  int HighLimit() const { return m_nHighLimit; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The bar's centre along its axis, in the parent's coordinates.
  int Center() const;
  // Shows the drag line at position along the axis (parent coordinates).
  void DrawDragLine(int position);

  const int m_nId;
  bool m_bDragging = false;
  int m_nAxis = 2;           // 1 vertical bar, 2 horizontal bar
  int m_nDragPos = 0;        // where the bar goes, along the axis (parent coordinates)
  int m_nLowLimit = -1;
  int m_nHighLimit = -1;
  int m_nPressPos = 0;       // the bar's centre when the drag began
  QRubberBand* m_pDragLine = nullptr;
};
