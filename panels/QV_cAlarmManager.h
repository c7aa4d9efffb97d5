#pragma once
// A child-window twin of the alarm strip that the program does not create:
// the same notices and blinking, with the alarm kinds untranslated, no
// stored event, no event time and no beep. It follows the grid view's size
// (UM_VIEW_RESIZED) as an 80-pixel band. User-interface thread only.
#include <QFont>
#include <QTimer>
#include <QWidget>

#include "QV_cRegedit.h"
#include "alarm_notice.h"

class QPushButton;

class QV_cAlarmManager : public QWidget, public QV_cRegedit {
 public:
  explicit QV_cAlarmManager(QWidget* parent = nullptr);
  ~QV_cAlarmManager() override;

  void OnInitDialog();
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(int id);
  void OnBnClickLog();

  const AlarmNotice& Notice() const { return m_notice; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Apply(const AlarmNotice::Step& step, int firstTickMs);

  AlarmNotice m_notice{AlarmNotice::Texts::Twin};
  QTimer m_timer;
  QFont m_hFont;
  QPushButton* m_pSearch = nullptr;
};
