#pragma once
// An empty page class the library offers for firmware upgrades; nothing
// shows it and it has no behaviour.
#include <QWidget>

class QV_cSett_Upgrade : public QWidget {
 public:
  using QWidget::QWidget;
};
