#pragma once
// A black panel of the panel library that no part of the program creates;
// Enter and Escape do nothing to it.
#include <QWidget>

class QV_cTopControl : public QWidget {
 public:
  explicit QV_cTopControl(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};
