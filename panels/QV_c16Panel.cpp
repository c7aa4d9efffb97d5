/*
 * Builds the 16 channel toggles in two rows of eight and binds them to a site's per-channel flags.
 * OnInitDialog, which runs once from the constructor, creates the buttons. Each button sends
 * UM_BTN_CHANNEL_01 + i and uses its own image pair. SetUserInfo then points each button at the
 * site's live or search flag and sets when the button may be pressed. Painting only fills the
 * panel with the default brush.
 */
#include "QV_c16Panel.h"

#include <QPainter>

#include "QV_cUserInfo.h"
#include "button/QV_cButton.h"
#include "channel_rules.h"
#include "qv_messages.h"

namespace {

constexpr int kChannelImageFirst = 200;  // channel i shows images 200 + 5i (off) and 201 + 5i (on)
constexpr int kChannelButtonSize = 20;

// For example, channel 9 goes to x = 6 + 24 × 1 = 30, y = 25; channels 0 to 7 sit on the top row
// at y = 2.
QPoint ChannelButtonPlace(int i) { return {6 + 24 * (i % 8), i < 8 ? 2 : 25}; }

}  // namespace

QV_c16Panel::QV_c16Panel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  OnInitDialog();
}

QV_c16Panel::~QV_c16Panel() { DeleteWnd(); }

void QV_c16Panel::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  InitObject();
  SetDefaultPen(PS_SOLID, 1, RGB(0, 160, 0));
  for (int i = 0; i < kChannels; ++i) {
    auto* button = new QV_cButton(this);
    button->SetMessage(UM_BTN_CHANNEL_01 + i);
    // For example, channel 3 uses images starting at 200 + 15 = 215.
    button->SetImageButton(kChannelImageFirst + 5 * i);
    button->SetButtonText(" ");  // a toggle
    button->setGeometry(QRect(ChannelButtonPlace(i), QSize(kChannelButtonSize, kChannelButtonSize)));
    button->show();
    m_pBtnChannel[i] = button;
  }
}

void QV_c16Panel::SetUserInfo(QV_cUserInfo* site, int mode) {
  const bool playback = mode == channel_rules::kPlayback;
  for (int i = 0; i < kChannels; ++i) {
    QV_cButton* button = m_pBtnChannel[i];
    if (!site) {
      button->SetBOOL(nullptr);
      button->SetEnable(0, 1, nullptr);
      continue;
    }
    button->SetBOOL(playback ? &site->m_bSearch[i] : &site->m_bLive[i]);
    if (!channel_rules::PanelChannelEnabled(*site, i)) {
      button->SetEnable(0, 1, nullptr);
    } else if (playback) {
      // The lambdas capture the site pointer, so the panel must be unbound before that site is
      // freed. Playback buttons test GetPlayBack, and live buttons test GetStatus.
      button->SetEnable(site->GetStatus(), 2, [site] { return site->GetPlayBack(); });
    } else {
      button->SetEnable(site->GetStatus(), 1, [site] { return site->GetStatus(); });
    }
  }
}

void QV_c16Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), *GetDefaultBrush());
}
