/*
 * A pop-up of 16 audio toggles in two columns of eight, bound to a site's live or search echo
 * flags. SetUserInfo binds the buttons and enables each one through channel_rules. A press comes
 * back through OnMessage to OnAudioSet, which broadcasts UM_SELECT_AUDIO with the mode and channel
 * and then repaints the buttons. A listener registered in the constructor unbinds the pop-up when
 * its site is deleted, and the destructor removes that listener. paintEvent draws the border, the
 * title and the channel numbers beside the buttons.
 */
#include "QV_cAddSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "channel_rules.h"
#include "color_ref.h"
#include "panel_paint.h"
#include "panel_text.h"
#include "qv_messages.h"

namespace {

constexpr int kAudioImage = 20;  // 20 off, 21 on
constexpr int kAudioButtonSize = 16;
constexpr COLORREF kAudioInk = RGB(0, 160, 0);

// For example, channel 10 goes to x = 133, y = 23 + 18 × 2 = 59.
QPoint AudioButtonPlace(int i) { return i < 8 ? QPoint(40, 23 + 18 * i) : QPoint(133, 23 + 18 * (i - 8)); }

}  // namespace

QV_cAddSlider::QV_cAddSlider(QWidget* parent) : QWidget(parent, Qt::Popup) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The click that closes the pop-up is not passed on: a second press of the
  // audio button closes it instead of opening it again.
  setAttribute(Qt::WA_NoMouseReplay);
  resize(200, 170);
  OnInitDialog();
  // The site database frees a deleted site on this thread; its flags go with it.
  QV_cUserInfo::AddGoneListener(this, [this](QV_cUserInfo* site) {
    if (site == m_pDvr) SetUserInfo(nullptr, -1);
  });
}

QV_cAddSlider::~QV_cAddSlider() {
  QV_cUserInfo::RemoveGoneListener(this);
  DeleteWnd();
}

void QV_cAddSlider::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  InitObject();
  SetDefaultPen(PS_SOLID, 1, kAudioInk);
  for (int i = 0; i < kChannels; ++i) {
    auto* button = new QV_cButton(this);
    button->SetMessage(UM_BTN_AUDIO_CH_01 + i);
    button->SetButtonText(" ");
    button->SetImageButton(kAudioImage);
    button->setGeometry(QRect(AudioButtonPlace(i), QSize(kAudioButtonSize, kAudioButtonSize)));
    button->show();
    m_pBtnAudioCh[i] = button;
  }
  // Starts unbound, so every button stays disabled until the main window binds a site.
  SetUserInfo(nullptr, -1);
}

void QV_cAddSlider::SetUserInfo(QV_cUserInfo* site, int mode) {
  m_nMode = mode;
  // A negative mode unbinds the pop-up even when a site is given, and OnAudioSet then does
  // nothing.
  m_pDvr = mode < 0 ? nullptr : site;
  for (int i = 0; i < kChannels; ++i) {
    QV_cButton* button = m_pBtnAudioCh[i];
    if (!m_pDvr) {
      button->SetBOOL(nullptr);
      button->SetEnable(0, 1, nullptr);
      continue;
    }
    const bool playback = mode == channel_rules::kPlayback;
    // The buttons point straight at the site's flags, which is why the gone listener must unbind
    // them before the site is freed.
    button->SetBOOL(playback ? &m_pDvr->m_bSearchEcho[i] : &m_pDvr->m_bLiveEcho[i]);
    button->SetEnable(channel_rules::AudioChannelEnabled(*m_pDvr, mode, i) ? 1 : 0, 1, nullptr);
  }
}

void QV_cAddSlider::ShowAt(const QWidget* owner, const QRect& place) {
  setGeometry(QRect(owner ? owner->mapToGlobal(place.topLeft()) : place.topLeft(), place.size()));
  show();
  raise();
  activateWindow();
  setFocus(Qt::PopupFocusReason);
}

LRESULT QV_cAddSlider::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  // wParam, not msg, is what OnAudioSet checks again and turns into a channel index.
  if (msg >= UM_BTN_AUDIO_CH_01 && msg <= UM_BTN_AUDIO_CH_16) OnAudioSet(wParam);
  return 0;
}

void QV_cAddSlider::OnAudioSet(WPARAM w) {
  if (!m_pDvr || m_nMode < 0 || w < UM_BTN_AUDIO_CH_01 || w > UM_BTN_AUDIO_CH_16) return;
  // x carries the mode and y the channel index; for example, playback channel 5 gives (1, 4).
  QPoint choice(m_nMode, int(w - UM_BTN_AUDIO_CH_01));
  QVMessage(UM_SELECT_AUDIO, AsWParam(m_pDvr), AsLParam(&choice));
  // The broadcast's first handler has already set the flags by this point, so the repaint shows
  // the new state.
  for (QV_cButton* button : m_pBtnAudioCh) button->update();
}

void QV_cAddSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Clicks inside the button columns are left to the buttons. Any other left click asks the main
  // window to close the pop-up, passing the bound site and mode.
  if (channel_rules::InAudioColumns(event->position().toPoint())) return;
  QV_cUserDB::SendToMainWnd(UM_AUDIO_POPUP, AsWParam(m_pDvr), LPARAM(m_nMode));
}

void QV_cAddSlider::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: return;  // the pop-up stays
    default: QWidget::keyPressEvent(event);
  }
}

void QV_cAddSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), *GetDefaultBrush());
  painter.setPen(*GetDefaultPen());
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // Each label first gets a box of its own text width and line height in colour 01, so the text
  // stands on a solid background.
  const auto write = [&](int x, int y, const QString& text) {
    const QFontMetrics metrics = painter.fontMetrics();
    painter.fillRect(QRect(QPoint(x, y), QSize(metrics.horizontalAdvance(text), metrics.height())),
                     ToQColor(GetColor_01()));
    painter.setPen(ToQColor(kAudioInk));
    DrawTextAt(painter, x, y, text);
  };
  write(57, 4, PanelText("Enable Audio"));
  for (int i = 0; i < 8; ++i) {
    write(15, 25 + 18 * i, QString::number(i + 1));
    // Numbers 9 to 16 are padded to two places so the right column lines up.
    write(101, 25 + 18 * i, QString::asprintf("%2d", i + 9));
  }
}
