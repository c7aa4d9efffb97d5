#pragma once
// A large three-line caption over the screen: green text on a see-through
// window at (50, 300), 1100 x 400, shown by UM_SHOW_NAME_TAG for at most ten
// seconds and hidden by UM_HIDE_NAME_TAG. User-interface thread only.
#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "QV_cRegedit.h"

class QV_cCaption : public QWidget, public QV_cRegedit {
 public:
  static constexpr int kShowMs = 10000;

  explicit QV_cCaption(QWidget* parent = nullptr);
  ~QV_cCaption() override;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  const QString& Line(int i) const { return m_strLine[i]; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_strLine[3];
  QFont m_hFont;  // 96-pixel bold
  QTimer m_Timer;
};
