#pragma once
// A button of the main window's tool bar: the bitmap button with a tooltip
// and a second set of images, which the tool bar turns on for the Session
// button while somebody is logged on and for the Mute button while the
// sound is muted. The second set (image base + 5, + 6, + 7) is loaded from
// the Icon folder the first time it is drawn.
#include <QImage>
#include <array>

#include "button/QV_cButton.h"

class QV_cMenuButton : public QV_cButton {
 public:
  explicit QV_cMenuButton(QWidget* parent = nullptr);

  void SetSecondImage(bool on);
  bool SecondImage() const { return m_bSecondImage != 0; }
  int ImageBase() const { return m_nImageBase; }
  // The face shown now: 0 disabled, 1 normal, 2 pressed.
  int State() const { return m_nState; }
  // Sets the face and enables or disables the button accordingly; a
  // pressed button is left alone.
  void Enable(bool on);

  // UM_MENU_BUTTON_INIT (image base, QString* name), then the bus.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_bSecondImage = 0;
  std::array<QImage, 3> m_pSecondBmp;
  std::array<bool, 3> m_bSecondLoaded{};
  int m_nImageBase = 0;
};
