#pragma once
// The selection header at the top of the side panel: what the tree or the
// map has selected (the location group, a group or a DVR) with a picture,
// two lines of text, the DVR's audio channel, a live mark and a playback
// mark, and a running row of dots while a connection or a query is under way.
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"
#include "busy_dots.h"

class QV_cControlDlg;
class QV_cUserInfo;

class QV_cSelected : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  static constexpr int kIconCount = 5;
  static constexpr int kDotMillis = 70;

  explicit QV_cSelected(QV_cControlDlg* parent);

  int GetGroup() const { return m_nGroup; }
  int GetDvr() const { return m_nDvr; }
  // The selection; also tells the map which site (null for a group) and
  // group are selected (UM_SELECTION_INFO).
  QPoint GetSelection();
  const BusyDots& Dots() const { return m_dots; }
  // Index of the picture shown now: 0/1 closed/open group, 2 not connected,
  // 3 connecting, 4 connected.
  int PictureIndex() const;
  // The two lines of text shown now; none for a DVR that no longer exists.
  QStringList TextLines() const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnInitDialog();
  QV_cUserInfo* SelectedSite() const;
  void DrawTexts(QPainter& painter);
  void OnDotTimer();

  QV_cControlDlg* m_pControlDlg;
  QImage m_pIcon[kIconCount];
  int m_nGroup = 0;
  int m_nDvr = -1;
  QPen m_penOff;
  BusyDots m_dots;
  QTimer m_dotTimer;
};
