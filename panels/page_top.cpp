/*
 * Builds and paints the upper part that a page shares. MakePageTop creates each control as a child
 * of the page through MakePageButton, at fixed pixel places, and hands the pointers back in a
 * QV_sPageTop. DrawPageTop paints the frames, captions and volume wedge around those places, so
 * the coordinates in both functions must be moved together.
 */
#include "page_top.h"

#include <QCheckBox>

#include "QV_c16Panel.h"
#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "page_paint.h"
#include "qv_messages.h"

// show() is called because a child created after its parent is already visible stays hidden until
// it is shown itself.
QV_cButton* MakePageButton(QWidget* page, int message, int image, const QRect& place) {
  auto* button = new QV_cButton(page);
  button->SetMessage(message);
  button->SetImageButton(image);
  button->setGeometry(place);
  button->show();
  return button;
}

QV_sPageTop MakePageTop(QWidget* page) {
  QV_sPageTop top;
  top.start = MakePageButton(page, UM_BTN_START, 1, QRect(15, 30, 45, 25));
  top.stop = MakePageButton(page, UM_BTN_STOP, 5, QRect(70, 30, 45, 25));
  top.volumeDown = MakePageButton(page, UM_BTN_VOLUME_DOWN, 10, QRect(130, 35, 16, 16));
  top.volumeUp = MakePageButton(page, UM_BTN_VOLUME_UP, 15, QRect(210, 35, 16, 16));
  // The channel panel sits inside the "Enable Channels" frame that DrawPageTop draws at
  // EdgeRect(15, 75, 226, 140).
  top.channels = new QV_c16Panel(page);
  top.channels->setGeometry(20, 85, 200, 50);
  top.channels->show();
  top.audio = MakePageButton(page, UM_BTN_AUDIO, 90, QRect(103, 136, 35, 28));
  top.audio->SetScroll(1);
  top.saveBox = new QCheckBox(page);
  top.saveBox->setGeometry(20, 151, 14, 14);
  top.saveBox->show();
  return top;
}

void DrawPageTop(QPainter& painter, QV_cDrawObject& look, bool lit) {
  using namespace page_paint;
  DrawFrame(painter, look, EdgeRect(8, 15, 233, 176), lit);
  DrawCaption(painter, look, {15, 11}, FrameCaption("Control"), lit);
  DrawCaption(painter, look, {40, 153}, FrameCaption("Save"), lit);
  // The wedge reads the volume at paint time, so it only changes once the page is repainted after
  // a volume change.
  DrawVolumeWedge(painter, look, QV_cUserInfo::GetVolumn(), lit);
  DrawFrame(painter, look, EdgeRect(15, 75, 226, 140), lit);
  DrawCaption(painter, look, {22, 71}, FrameCaption("Enable Channels"), lit);
}
