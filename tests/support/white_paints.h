#pragma once
// The moments a video window's paint put a white picture (a test stream's
// flash) on the screen. The paint runs inside this filter, between two looks
// at the picture the window holds: a paint during which the play thread
// swapped in another picture is passed over (the next paint tells). Taken at
// the paint, not by looking from time to time: a flash is one frame, and a
// look held off a processor for longer than that would miss it.
#include <QEvent>
#include <QImage>
#include <QObject>
#include <chrono>
#include <vector>

#include "window/QV_c264Wnd.h"

class WhitePaints : public QObject {
 public:
  using Clock = std::chrono::steady_clock;
  explicit WhitePaints(QV_c264Wnd& wnd) : wnd_(wnd) { wnd_.installEventFilter(this); }
  ~WhitePaints() override { wnd_.removeEventFilter(this); }
  WhitePaints(const WhitePaints&) = delete;
  WhitePaints& operator=(const WhitePaints&) = delete;
  const std::vector<Clock::time_point>& TurnedWhite() const { return turnedWhite_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &wnd_ || event->type() != QEvent::Paint) return false;
    const bool before = White();
    static_cast<QObject&>(wnd_).event(event);
    const Clock::time_point painted = Clock::now();
    const bool after = White();
    if (before == after) {
      if (after && !white_) turnedWhite_.push_back(painted);
      white_ = after;
    }
    return true;
  }

 private:
  bool White() const {
    const QImage image = wnd_.ShownImage();
    return !image.isNull() && qGray(image.pixel(image.width() / 2, image.height() / 2)) > 200;
  }

  QV_c264Wnd& wnd_;
  bool white_ = false;
  std::vector<Clock::time_point> turnedWhite_;
};
