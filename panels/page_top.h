#pragma once
// The upper part that the Live and Search pages share: start and stop
// buttons, the volume buttons and wedge, the channel panel, the audio-channel
// pop-up request and the recording box, in the "Control" and "Enable
// Channels" frames. The page owns the controls (Qt children) and gives them
// their meaning.
#include <QPainter>

#include "QV_cDrawObject.h"

class QCheckBox;
class QRect;
class QV_c16Panel;
class QV_cButton;
class QWidget;

struct QV_sPageTop {
  QV_cButton* start = nullptr;  // UM_BTN_START
  QV_cButton* stop = nullptr;   // UM_BTN_STOP
  QV_cButton* volumeDown = nullptr;
  QV_cButton* volumeUp = nullptr;
  QV_c16Panel* channels = nullptr;
  QV_cButton* audio = nullptr;  // UM_BTN_AUDIO, highlighted under the cursor
  QCheckBox* saveBox = nullptr;
};

// An image button of a page: its number, first image and place, shown.
QV_cButton* MakePageButton(QWidget* page, int message, int image, const QRect& place);
QV_sPageTop MakePageTop(QWidget* page);
// The two frames with their captions and the volume wedge; lit while the
// page's site has a status.
void DrawPageTop(QPainter& painter, QV_cDrawObject& look, bool lit);
