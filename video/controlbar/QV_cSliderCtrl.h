#pragma once
// The position slider of the control bar. While the operator holds it, the
// video window leaves it alone (not-dragging = 0); releasing it asks the
// window to seek (UM_SEEK with the position), and the window's play thread
// sets not-dragging back to 1 once the seek is done.
#include <QSlider>
#include <atomic>

class MessageWindow;

class QV_cSliderCtrl : public QSlider {
 public:
  explicit QV_cSliderCtrl(QWidget* parent = nullptr);

  int GetNotDrag() const { return notDragging_; }
  void SetNotDrag(int notDragging) { notDragging_ = notDragging; }  // any thread
  void SetOwner(MessageWindow* owner) { owner_ = owner; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MessageWindow* owner_ = nullptr;
  std::atomic<int> notDragging_{1};
};
