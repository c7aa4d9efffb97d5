/*
 * Sets the tab bar's label and button text to pure green through its palette.
 */
#include "QV_cTabCtrl.h"

#include "color_ref.h"

QV_cTabCtrl::QV_cTabCtrl(QWidget* parent) : QTabBar(parent) {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, ToQColor(RGB(0, 255, 0)));
  colours.setColor(QPalette::ButtonText, ToQColor(RGB(0, 255, 0)));
  setPalette(colours);
}
