#pragma once
// The alarm strip: the black band at the top of the main window. It shows
// one notice in large red letters (an alarm raised by the alarm settings, or
// a status notice of the playback and save functions), blinks it every
// 700 ms, and shows the time of the event stored in the bus's last-event
// slot. Nothing is drawn unless that event's DVR is connected. At every blink
// tick that shows the event it asks for the alarm beep (UM_ALARM_BEEP), so
// the beep follows the blink, not the repaints. Its button "Search Event
// Log..." opens the event manager on the event-log tab.
//
// The stored event names its DVR by key; the strip looks the DVR up through
// the data facade each time, so a deleted DVR is simply not found.
// User-interface thread only.
#include <QFont>
#include <QTimer>
#include <QWidget>

#include "QV_cRegedit.h"
#include "alarm_notice.h"

class QPushButton;
class QV_cUpdateData;
class QV_cUserInfo;

class QV_cAlarmView : public QWidget, public QV_cRegedit {
 public:
  static constexpr int kHeight = 80;
  enum Command { kPrev = 55, kPlay = 56, kNext = 57, kSearchLog = 3024 };

  explicit QV_cAlarmView(QWidget* parent = nullptr);
  ~QV_cAlarmView() override;

  // The data facade through which the stored event's DVR is found.
  void SetUpdateData(QV_cUpdateData* data) { m_pUpdateData = data; }
  // Joins the bus, makes the font and the buttons.
  void OnInitialUpdate();
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // UM_ALARM_NOTICE and UM_SAVE_COMPLETE_NOTICE: code and, for alarms, the detail.
  LRESULT OnOutbreakErr(WPARAM code, LPARAM detail);
  // One blink tick (timer 0); other ids are ignored.
  void OnTimer(int id);
  void OnBnClickLog();
  void OnBnClickPrev();
  void OnBnClickNext();
  void OnBnClickPlay();

  const AlarmNotice& Notice() const { return m_notice; }
  bool TimerRunning() const { return m_timer.isActive(); }
  QPushButton* SearchButton() const { return m_pSearch; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The stored event's DVR when it is listed and connected (status above 1).
  QV_cUserInfo* ShownEventSite() const;
  void Apply(const AlarmNotice::Step& step, int firstTickMs);
  QString EventTimeText() const;  // the stored event's time, seconds written as 0

  AlarmNotice m_notice{AlarmNotice::Texts::Strip};
  QTimer m_timer;
  QFont m_hFont;
  QV_cUpdateData* m_pUpdateData = nullptr;
  QPushButton* m_pSearch = nullptr;
  QPushButton* m_btnPrev = nullptr;
  QPushButton* m_btnNext = nullptr;
  QPushButton* m_btnPlay = nullptr;
};
