#pragma once
// A tab control of the panel library with green labels, which no part of the
// program creates.
#include <QTabBar>

class QV_cTabCtrl : public QTabBar {
 public:
  explicit QV_cTabCtrl(QWidget* parent = nullptr);
};
