#pragma once
// The marks a video window draws over its picture: the Ctrl-group number, the
// blinking record dot, "pb" on playback streams, and the selection frame in the
// 3-pixel border around the picture.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "qv_types.h"

class QPainter;

struct PictureOverlay {
  int groupNumber = 0;     // 1..16 in a Ctrl-click group, 0 = none
  bool recordDot = false;  // the blink phase of the record dot (on while lit)
  bool streamMode = false; // a DVR stream, not a local file
  bool live = false;       // a live stream (else playback)
  bool selected = false;
};

// Width of the border around the picture that holds the selection frame.
constexpr int kPictureBorder = 3;

// Frame colours and the record dot's fill.
constexpr COLORREF kSelectedFrameColor = 0x8080FF;
constexpr COLORREF kUnselectedFrameColor = 0x80FFFF;
constexpr COLORREF kRecordDotColor = 0x4000FF;
constexpr COLORREF kPlaybackMarkColor = 0x0000FF;

// Group number, record dot and "pb", with the picture's top left at origin.
void DrawPictureOverlays(QPainter& painter, QPoint origin, const PictureOverlay& overlay);

// The overlays drawn from a cached transparent image, remade only when they
// change (the record dot blinks once a second): text layout costs more than a
// small picture's whole scaling, so it is not redone for every frame.
class OverlayStamp {
 public:
  void Draw(QPainter& painter, QPoint origin, const PictureOverlay& overlay);

 private:
  // Large enough for every mark: the group number ends well inside it.
  static constexpr QSize kStampSize{96, 48};

  QImage image_;
  int groupNumber_ = -1;
  bool dot_ = false;
  bool pb_ = false;
};

// The recorded time of a playback picture, at the picture's bottom left (a
// DVR's own clock is burnt in at its top left), white on a black outline.
// The text is made into an image only when it changes, once a second.
class TimeStamp {
 public:
  void Draw(QPainter& painter, const QRect& picture, const QString& text);

 private:
  QImage image_;
  QString text_;
};

// "End of playback" across the middle of the picture of a window whose
// playback has sent its last frame.
void DrawPlaybackEnd(QPainter& painter, const QRect& picture, const QString& text);

// The selection frame filling the border of an image of the window's client size.
void DrawSelectionFrame(QPainter& painter, QSize clientSize, bool selected);
