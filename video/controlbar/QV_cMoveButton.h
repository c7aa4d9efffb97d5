#pragma once
// One image button of the local-playback control bar. Its command id is also
// the number of its first picture: Icon/<id>.bmp (normal), <id>+1 (hover),
// <id>+2 (pressed), <id>+3 (disabled). A button reports a press to the bar
// when the mouse is released (UM_CTRL_MENU, id, 2); the mute button (720)
// toggles: a press on it while pressed reports (720, 0) at once.
#include <QImage>
#include <QWidget>

class MessageWindow;

class QV_cMoveButton : public QWidget {
 public:
  enum State { kNormal = 0, kHover = 1, kPressed = 2 };
  static constexpr int kMuteId = 720;

  explicit QV_cMoveButton(QWidget* parent = nullptr);

  // Command id and pictures (the image setter).
  void SetImageButton(int id);
  // Where the button reports (the bar).
  void SetOwner(MessageWindow* bar) { owner_ = bar; }
  void SetState(int state);
  int GetState() const { return state_; }
  int GetID() const { return id_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Report(int state);

  int id_ = 0;
  QImage images_[4];  // normal, hover, pressed, disabled
  MessageWindow* owner_ = nullptr;
  int released_ = 1;
  int state_ = kNormal;
};
