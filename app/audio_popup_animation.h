#pragma once
// The audio-channel pop-up opens and closes through a short size animation
// driven by a 10 ms timer: an opening shows it at 200 x 170 after one tick,
// a closing hides it after one tick. While an animation runs, requests are
// ignored. Plain state; the main window runs the timer and moves the pop-up.
#include <QSize>

class AudioPopupAnimation {
 public:
  static constexpr int kTimerMs = 10;

  struct Frame {
    bool show = false;  // shown at size, else hidden
    QSize size;
    bool done = false;  // the animation ended: stop the timer
  };

  // Starts opening (the pop-up is hidden) or closing (it is shown); false,
  // changing nothing, while an animation runs.
  bool Request(bool shown);
  // One timer tick.
  Frame Tick();
  bool Running() const { return m_nStep != 0; }

 private:
  int m_nWidth = 190;
  int m_nStep = 0;  // 0: no animation
};
