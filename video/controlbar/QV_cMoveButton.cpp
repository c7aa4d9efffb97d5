/*
 * Paints one image button from its four pictures and posts a report to the bar when a left click
 * is released. After each report the bar's ApplyMode resets every button except mute, so a pressed
 * button stays in kPressed until then.
 */
#include "controlbar/QV_cMoveButton.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "program_folder.h"
#include "qv_messages.h"
#include "ui_thread.h"

QV_cMoveButton::QV_cMoveButton(QWidget* parent) : QWidget(parent) {
  resize(21, 21);
}

void QV_cMoveButton::SetImageButton(int id) {
  id_ = id;
  for (int i = 0; i < 4; ++i) {
    // Id 700 loads 700.bmp to 703.bmp.
    const auto file = program_folder::File("Icon") / QString::asprintf("%03d.bmp", id + i).toStdString();
    images_[i] = QImage(QString::fromStdString(file.string()));  // stays null when missing
  }
  update();
}

void QV_cMoveButton::SetState(int state) {
  state_ = state;
  update();
}

void QV_cMoveButton::Report(int state) { PostTo(owner_, UM_CTRL_MENU, WPARAM(id_), LPARAM(state)); }

void QV_cMoveButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A disabled button shows picture 3 whatever its state.
  const int index = isEnabled() ? std::clamp(state_, 0, 2) : 3;
  if (!images_[index].isNull())
    painter.drawImage(QPoint(0, 0), images_[index]);
  else
    painter.fillRect(rect(), palette().button());
}

void QV_cMoveButton::enterEvent(QEnterEvent*) {
  // Hovering never replaces the pressed picture.
  if (state_ != kPressed) SetState(kHover);
}

void QV_cMoveButton::leaveEvent(QEvent*) {
  if (state_ != kPressed) SetState(kNormal);
}

void QV_cMoveButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (state_ == kPressed) {
    // Only the mute button lets go when pressed again: sound off at once.
    if (id_ == kMuteId) {
      SetState(kNormal);
      Report(0);
    }
    return;
  }
  SetState(kPressed);
  released_ = 0;  // the mouse stays grabbed until the button is released
}

void QV_cMoveButton::mouseReleaseEvent(QMouseEvent* event) {
  // released_ lets only the first left release after a press report.
  if (event->button() != Qt::LeftButton || released_) return;
  released_ = 1;
  if (state_ == kPressed) Report(kPressed);
}
