#pragma once
// The tool bar: the main window's second row, 40 pixels high. Seven image
// buttons with tooltips on the left (Session, Setting-DVR, Mic, Pop-up,
// Mute, Window cell, User account) and the date and time on the right.
//
// Its one-second timer keeps the clock current, shows the log-on dialog once
// after start-up and enables the buttons that need an administrator: User
// account always, Setting-DVR for a selected DVR that is logged in. The view
// handles Session (log on, or log out after asking), Setting-DVR (asks the
// main window to open the DVR-setting window, once per press) and Window
// cell (the screen-division picker); the main window handles Pop-up, Mute
// and User account. Mic is never enabled.
//
// Logging out changes nothing but the operator: connections and video keep
// running. User-interface thread only.
#include <QFont>
#include <QTimer>
#include <QWidget>
#include <array>

#include "QV_cRegedit.h"

class QV_cLattice;
class QV_cLogBox;
class QV_cMenuButton;
class QV_cUpdateData;
class QV_cUserInfo;

class QV_cMenuView : public QWidget, public QV_cRegedit {
 public:
  enum ButtonIndex { kSession, kSettingDvr, kMic, kPopup, kMute, kWindowCell, kUserAccount };
  static constexpr int kHeight = 40;
  static constexpr int kTimerMs = 1000;

  explicit QV_cMenuView(QWidget* parent = nullptr);
  ~QV_cMenuView() override;

  // The data facade through which a selected DVR is found.
  void SetUpdateData(QV_cUpdateData* data) { m_pUpdateData = data; }
  // First update: joins the bus, makes the buttons and starts the timer.
  void OnInitialUpdate();

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // One timer tick (also run by the timer).
  void OnTimer();

  QV_cMenuButton* Button(int i) const { return m_pButton[std::size_t(i)]; }
  QV_cLogBox* LogBox() const { return m_pLogBox; }
  QV_cLattice* Lattice() const { return m_pLattice; }
  QV_cUserInfo* SelectedSite() const { return m_pSelInfo; }
  // Where the clock was drawn last (empty before the first drawing).
  QRect ClockRect() const { return m_rcClock; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnSession();
  void OnSettingDvr();
  void OnWindowCell();

  int m_nClockWidth = 0;
  int m_nViewWidth = 10000;
  QFont m_hClockFont;
  QRect m_rcClock;
  std::array<QV_cMenuButton*, 7> m_pButton{};  // children of the view
  QV_cLogBox* m_pLogBox = nullptr;              // a child; made by the first tick
  QV_cLattice* m_pLattice = nullptr;            // a child; made at the first Window cell press
  QV_cUserInfo* m_pSelInfo = nullptr;           // the DVR selected in the tree; dropped when it is freed
  QV_cUpdateData* m_pUpdateData = nullptr;
  QTimer m_Timer;
};
