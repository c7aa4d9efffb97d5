#pragma once
// A 17-pixel vertical scroll strip for a channel grid (its body window): a
// thumb for the visible rows, and a click above or below it moves the
// grid's first row by one (then UM_GRID_CHANGED). It places itself along the
// right edge of the grid's view when the view is resized. No part of the
// program creates one. User-interface thread only.
//
// The video library's position slider has the same class name and both
// libraries live in one program: this one is panels::QV_cSliderCtrl.
#include <QBrush>
#include <QWidget>

#include "QV_cRegedit.h"

class QV_cPlayerBG;

namespace panels {

class QV_cSliderCtrl : public QWidget, public QV_cRegedit {
 public:
  static constexpr int kWidth = 17;
  static constexpr int kTop = 80;

  explicit QV_cSliderCtrl(QWidget* parent = nullptr);
  ~QV_cSliderCtrl() override;

  void SetBodyWnd(QV_cPlayerBG* body) { m_pBodyWnd = body; }
  QV_cPlayerBG* GetBodyWnd() const { return m_pBodyWnd; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Reads the thumb from the body and draws it (none when its end is 0).
  void DrawSlider(QPainter& painter);
  // 1 on the thumb, else 0.
  int StepSlider(QPoint point);

 private:
  void OnMdiSizeNotify(const QSize* size);
  void OnPress(QPoint point);

  QV_cPlayerBG* m_pBodyWnd = nullptr;
  QBrush m_brThumb;
  QBrush m_brTrack;
  int m_nSlStart = 0;
  int m_nSlEnd = 0;
};

}  // namespace panels
