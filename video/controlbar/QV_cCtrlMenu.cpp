/*
 * Lays out and paints the file-mode control bar and turns its buttons' reports into player
 * commands. OnInitDialog builds the buttons once. Each button posts UM_CTRL_MENU to the bar, and
 * OnMessage updates m_nMode, reapplies it through ApplyMode and sends the command on to the owner.
 * The volume area is painted off screen and blitted at the right edge. A press on its bar starts a
 * drag that sets the user's volume.
 */
#include "controlbar/QV_cCtrlMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "QV_cUserInfo.h"
#include "color_ref.h"
#include "controlbar/bar_time_text.h"
#include "program_folder.h"
#include "qv_messages.h"
#include "ui_thread.h"

namespace {

// Pairs a command id with the top-left corner of its 21 x 21 button; the index in kButtons is also
// the slot in m_pButton.
struct ButtonPlace {
  int command;
  QPoint at;
};
// Play, pause, close, back, forward along the left edge; mute sits in the
// volume area and is placed with the layout.
constexpr ButtonPlace kButtons[] = {{QV_cCtrlMenu::kPlay, {6, 7}},    {QV_cCtrlMenu::kPause, {28, 7}},
                                    {QV_cCtrlMenu::kClose, {50, 7}},  {QV_cCtrlMenu::kBack, {82, 7}},
                                    {QV_cCtrlMenu::kForward, {104, 7}}};
// Mute's slot in m_pButton comes right after the five buttons of kButtons.
constexpr int kMuteSlot = 5;

constexpr int kVolumeAreaWidth = 147;
constexpr double kVolumePixelsPerStep = 0.7;  // 100 steps over 70 pixels

const QColor kSeparatorDark = ToQColor(0x99A8AC);
const QColor kVolumeLine = ToQColor(0x00C0FF);
const QColor kVolumeEdge = ToQColor(0x034A74);

QImage LoadIcon(const char* name) {
  return QImage(QString::fromStdString((program_folder::File("Icon") / name).string()));
}

}  // namespace

QV_cCtrlMenu::QV_cCtrlMenu(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setFocusPolicy(Qt::ClickFocus);
  m_Slider = new QV_cSliderCtrl(this);
  m_pOk = new QPushButton(QStringLiteral("x"), this);
  m_pOk->hide();
  QObject::connect(m_pOk, &QPushButton::clicked, [this] { OnOk(); });
}

QV_cCtrlMenu::~QV_cCtrlMenu() = default;  // buttons are child widgets

void QV_cCtrlMenu::OnInitDialog() {
  // Guards against a second call stacking another set of buttons over the first.
  if (m_bInit) return;
  m_bInit = true;
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    auto* button = new QV_cMoveButton(this);
    button->SetImageButton(kButtons[i].command);
    button->SetOwner(this);
    button->setGeometry(QRect(kButtons[i].at, QSize(21, 21)));
    m_pButton[i] = button;
  }
  auto* mute = new QV_cMoveButton(this);
  mute->SetImageButton(kMute);
  mute->SetOwner(this);
  mute->resize(15, 12);
  mute->SetState(QV_cMoveButton::kPressed);  // pressed = sound on
  m_pButton[kMuteSlot] = mute;
  // Mute is left out of ApplyMode, so it keeps the pressed state set above.
  ApplyMode();
  m_Slider->setRange(0, 100);
  m_bmpVolume = LoadIcon("20090820.dat");
  m_bmpKnob = LoadIcon("Sound.bmp");
  // resizeEvent ignores its argument, so calling it here places the slider and the new mute button
  // for the current size.
  resizeEvent(nullptr);
}

// Searches the slots in order and skips empty ones; it returns null before OnInitDialog, or for an
// id that no button has.
QV_cMoveButton* QV_cCtrlMenu::Button(int command) const {
  for (QV_cMoveButton* b : m_pButton)
    if (b && b->GetID() == command) return b;
  return nullptr;
}

void QV_cCtrlMenu::SetRate(int rate, int pal) {
  if (rate == m_nRate && pal == m_nPal) return;
  m_nRate = rate;
  m_nPal = pal;
  update();
}

void QV_cCtrlMenu::SetOwner(MessageWindow* owner) {
  m_pOwner = owner;
  m_Slider->SetOwner(owner);
}

void QV_cCtrlMenu::SetRange(int frames) {
  // A frame count of zero leaves the previous range in place.
  if (frames != 0 && m_Slider->maximum() != frames) {
    m_Slider->setRange(0, frames);
    update();
  }
}

void QV_cCtrlMenu::SetPos(int frame) {
  if (m_Slider->value() == frame) return;
  m_Slider->setValue(frame);
  // Only the volume area is repainted, because TimeText is drawn there.
  update(QRect(width() - kVolumeAreaWidth, 2, kVolumeAreaWidth, 30));
}

void QV_cCtrlMenu::SetMuteRelease() {
  if (QV_cMoveButton* mute = Button(kMute)) mute->SetState(QV_cMoveButton::kNormal);
}

void QV_cCtrlMenu::ApplyMode() {
  struct Look {
    int play, pause;
    bool pauseEnabled, sliderEnabled, stepEnabled;
  };
  // Play and close stay enabled in every mode. Paused also disables the slider, back and forward.
  // Stopped disables pause as well.
  const Look look = m_nMode == kPlaying  ? Look{QV_cMoveButton::kPressed, QV_cMoveButton::kNormal, true, true, true}
                    : m_nMode == kPaused ? Look{QV_cMoveButton::kNormal, QV_cMoveButton::kPressed, true, false, false}
                                         : Look{QV_cMoveButton::kNormal, QV_cMoveButton::kNormal, false, false, false};
  auto set = [this](int command, int state, bool enabled) {
    if (QV_cMoveButton* b = Button(command)) {
      b->SetState(state);
      b->setEnabled(enabled);
    }
  };
  set(kPlay, look.play, true);
  set(kPause, look.pause, look.pauseEnabled);
  set(kClose, QV_cMoveButton::kNormal, true);
  set(kBack, QV_cMoveButton::kNormal, look.stepEnabled);
  set(kForward, QV_cMoveButton::kNormal, look.stepEnabled);
  // SetSliderFlag can keep the slider disabled even while playing.
  m_Slider->setEnabled(look.sliderEnabled && m_bSlider);
}

LRESULT QV_cCtrlMenu::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Back, forward and mute leave the mode as it is, but ApplyMode still runs, which returns back
  // and forward to normal after their press.
  if (msg != UM_CTRL_MENU) return 0;
  const int command = int(wParam);
  if (command == kPlay) m_nMode = kPlaying;
  if (command == kPause) m_nMode = kPaused;
  if (command == kClose) m_nMode = kStopped;
  ApplyMode();
  // wParam is the button's id and lParam its reported state (2 for a press, 0 when mute is let
  // go); both are passed through unchanged.
  SendTo(m_pOwner, UM_PLAYER_FUNCTION, wParam, lParam);
  return 0;
}

void QV_cCtrlMenu::OnOk() {
  hide();
  if (QWidget* video = parentWidget()) video->setFocus();
}

void QV_cCtrlMenu::OnCancel() { hide(); }

void QV_cCtrlMenu::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: OnOk(); break;
    case Qt::Key_Escape: OnCancel(); break;
    default: QWidget::keyPressEvent(event);
  }
}

void QV_cCtrlMenu::resizeEvent(QResizeEvent*) {
  const int cx = width();
  const int cy = height();
  m_pOk->setGeometry(cx - 20, cy - 30, 18, 18);
  // The slider starts at x 200 and leaves 350 pixels for the buttons and volume area: at width 800
  // it is 450 wide.
  m_Slider->setGeometry(200, 7, std::max(cx - 350, 0), 21);
  // Mute sits 8 pixels into the volume area, which starts at width - 147.
  if (QV_cMoveButton* mute = m_pButton[kMuteSlot]) mute->move(cx - 139, 4);
}

QString QV_cCtrlMenu::TimeText() const {
  return BarTimeText(m_Slider->value(), m_Slider->maximum(), m_nRate, m_nPal);
}

void QV_cCtrlMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Separators between the play group and the step group.
  painter.setPen(QPen(kSeparatorDark, 1));
  painter.drawLine(76, 7, 76, 27);
  painter.drawLine(130, 7, 130, 27);
  painter.setPen(QPen(Qt::white, 2));
  painter.drawLine(77, 8, 77, 27);
  painter.drawLine(131, 8, 131, 27);
  DrawVolumeArea(painter);
}

void QV_cCtrlMenu::DrawVolumeArea(QPainter& painter) {
  QImage area(kVolumeAreaWidth, 30, QImage::Format_RGB32);
  area.fill(palette().window().color());
  {
    QPainter p(&area);
    if (!m_bmpVolume.isNull()) p.drawImage(QPoint(0, 0), m_bmpVolume);
    const int volume = QV_cUserInfo::GetVolumn();
    // The bar runs from x 28 at 0.7 pixel per step, so volume 100 ends at x 98.
    const int end = 28 + int(volume * kVolumePixelsPerStep);
    p.setPen(QPen(kVolumeLine, 1));
    p.drawLine(28, 7, end, 7);
    p.setPen(QPen(kVolumeEdge, 1));
    p.drawLine(28, 6, end, 6);
    p.drawLine(28, 8, end, 8);
    // The 15 x 7 knob starts one pixel left of the bar's end and spans rows 4..10 around the bar's
    // row 7.
    if (!m_bmpKnob.isNull()) p.drawImage(QPoint(27 + int(volume * kVolumePixelsPerStep), 4), m_bmpKnob);
    const QString text = TimeText();
    if (!text.isEmpty()) {
      p.setPen(Qt::white);
      p.setFont(font());
      p.drawText(QRect(25, 15, kVolumeAreaWidth - 25, 15), Qt::AlignLeft | Qt::AlignTop, text);
    }
  }
  painter.drawImage(QPoint(width() - kVolumeAreaWidth, 2), area);
}

// In area coordinates this is x 24..112, y 3..11, which covers the bar and the knob at any volume
// (at 100 the knob ends at 27 + 70 + 15 = 112).
QRect QV_cCtrlMenu::VolumeRepaintRect() const { return QRect(QPoint(width() - 123, 5), QPoint(width() - 35, 13)); }

void QV_cCtrlMenu::SetVolumeFromX(int x) {
  // Maps x back to a volume by 10/7: x = width - 44 gives 70 * 10 / 7 = 100, and x = width - 114
  // gives 0.
  QV_cUserInfo::SetVolumn((x - width() + 114) * 10 / 7);
  update(VolumeRepaintRect());
}

void QV_cCtrlMenu::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int cw = width();
  // Only a left press on rows 7..11, between width - 120 and width - 35, starts a volume drag; any
  // other press goes to QWidget.
  if (event->button() != Qt::LeftButton || p.x() < cw - 120 || p.x() > cw - 35 || p.y() < 7 || p.y() > 11) {
    QWidget::mousePressEvent(event);
    return;
  }
  const int knob = cw - 120 + int(QV_cUserInfo::GetVolumn() * kVolumePixelsPerStep);
  // The press itself leaves the volume unchanged; only moves and the release set it.
  m_nVolumeDrag = p.x() >= knob && p.x() < knob + 15 ? 2 : 1;
}

void QV_cCtrlMenu::mouseMoveEvent(QMouseEvent* event) {
  if (m_nVolumeDrag) SetVolumeFromX(event->position().toPoint().x());
}

void QV_cCtrlMenu::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_nVolumeDrag) return;
  SetVolumeFromX(event->position().toPoint().x());
  m_nVolumeDrag = 0;
}
