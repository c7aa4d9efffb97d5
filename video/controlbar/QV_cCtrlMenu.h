#pragma once
// The control bar of a video window in file mode: play, pause, close, back,
// forward and mute buttons, a position slider, and the volume area with the
// time text. It reports every button to its video window with
// UM_PLAYER_FUNCTION (sent) and every slider release with UM_SEEK.
// User-interface thread only.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <array>

#include "controlbar/QV_cMoveButton.h"
#include "controlbar/QV_cSliderCtrl.h"
#include "message_window.h"

class QPushButton;

class QV_cCtrlMenu : public QWidget, public MessageWindow {
 public:
  enum Mode { kStopped = 0, kPaused = 1, kPlaying = 2 };
  enum Command { kPlay = 700, kPause = 705, kClose = 710, kMute = 720, kBack = 750, kForward = 755 };
  static constexpr int kHeight = 32;

  explicit QV_cCtrlMenu(QWidget* parent = nullptr);
  ~QV_cCtrlMenu() override;

  void SetMode(int mode) { m_nMode = mode; }
  void SetSliderFlag(int on) { m_bSlider = on; }
  // rate: rate code + 1 (0 = none yet); pal: the file's PAL flag.
  void SetRate(int rate, int pal = 0);
  // The video window: receives UM_PLAYER_FUNCTION and the slider's UM_SEEK.
  void SetOwner(MessageWindow* owner);
  void SetRange(int frames);
  // Slider position (the frame being played); repaints the time text.
  void SetPos(int frame);
  // Shows the mute button released (the window was created muted).
  void SetMuteRelease();
  // Builds the buttons and applies the mode (once, after the setters above).
  void OnInitDialog();

  QV_cSliderCtrl& Slider() { return *m_Slider; }
  QV_cMoveButton* Button(int command) const;
  int GetMode() const { return m_nMode; }
  QString TimeText() const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ApplyMode();
  void OnOk();
  void OnCancel();
  void DrawVolumeArea(QPainter& painter);
  void SetVolumeFromX(int x);
  QRect VolumeRepaintRect() const;

  QV_cSliderCtrl* m_Slider = nullptr;
  QImage m_bmpVolume;  // Icon/20090820.dat, 147 x 30
  QImage m_bmpKnob;    // Icon/Sound.bmp, 15 x 7
  MessageWindow* m_pOwner = nullptr;
  std::array<QV_cMoveButton*, 7> m_pButton{};  // play, pause, close, back, forward, mute, (unused)
  QPushButton* m_pOk = nullptr;
  int m_nMode = kPlaying;
  int m_bSlider = 1;
  int m_nRate = 0;
  int m_nPal = 0;
  int m_nVolumeDrag = 0;  // 0 none, 1 on the bar, 2 on the knob
  bool m_bInit = false;
};
