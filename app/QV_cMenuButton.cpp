/*
 * Draws a tool-bar button that can switch to a second image set. UM_MENU_BUTTON_INIT sets the
 * image base and the translated tooltip. Enable switches the face unless the button is pressed.
 * With the second set on, paintEvent loads each face slot's bitmap the first time that face is
 * drawn and paints it over the default brush.
 */
#include "QV_cMenuButton.h"

#include <QPainter>

#include "QV_cMultiLanguage.h"
#include "QV_cUtil.h"
#include "qv_messages.h"
#include "tool_bar_rules.h"

QV_cMenuButton::QV_cMenuButton(QWidget* parent) : QV_cButton(parent) {}

void QV_cMenuButton::SetSecondImage(bool on) {
  if (m_bSecondImage == int(on)) return;
  m_bSecondImage = on ? 1 : 0;
  update();
}

void QV_cMenuButton::Enable(bool on) {
  if (m_nState == 2) return;
  m_nState = on ? 1 : 0;
  setEnabled(on);
  update();
}

LRESULT QV_cMenuButton::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != UM_MENU_BUTTON_INIT) return QV_cButton::OnMessage(msg, wParam, lParam);
  m_nImageBase = int(wParam);
  SetImageButton(m_nImageBase);
  if (const auto* name = FromParam<const QString>(lParam)) setToolTip(QV_cMultiLanguage::GetTrans(*name));
  return 0;
}

void QV_cMenuButton::paintEvent(QPaintEvent* event) {
  if (!m_bSecondImage) {
    QV_cButton::paintEvent(event);
    return;
  }
  const int s = FaceSlot();
  // The slot is marked loaded before the read, so a missing file is tried only once and then draws
  // nothing.
  if (!m_bSecondLoaded[std::size_t(s)]) {
    m_bSecondLoaded[std::size_t(s)] = true;
    m_pSecondBmp[std::size_t(s)] = QImage(QV_cUtil::GetCurrPath(1) + "Icon/" +
                                          QString::asprintf("%03d.bmp", m_nImageBase + s + tool_bar::kSecondImageOffset));
  }
  QPainter painter(this);
  painter.fillRect(rect(), *GetDefaultBrush());
  painter.drawImage(QPoint(0, 0), m_pSecondBmp[std::size_t(s)]);
}
