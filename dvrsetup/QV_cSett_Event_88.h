#pragma once
// The "Event" tab of the DVR-setting window: a tab control of its own with
// the pages "Setup" (sensors and alarm outputs), "Motion Area" and "Action".
// It hands each configuration to the three pages, tells the setting window
// whether Setup is showing, and passes the DVR state notice on to the
// Motion Area page.
#include <QTabWidget>
#include <QWidget>

#include "message_window.h"

class QV_cDvrInfo;
class QV_cSett_Setup;
class QV_cSett_MotionArea;
class QV_cSett_Event;

class QV_cSett_Event_88 : public QWidget, public MessageWindow {
 public:
  explicit QV_cSett_Event_88(QWidget* parent = nullptr);

  // Hands cfg to Setup, Motion Area and Action, in this order.
  void SortData(QV_cDvrInfo* cfg);
  // 1 while the Setup page shows, else 0.
  int IsSetup() const;
  // UM_DVR_STATE_NOTICE (posted by the main window) goes to Motion Area.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  QTabWidget* Tabs() const { return m_pTab; }
  QV_cSett_Setup* SetupPage() const { return m_pSetup; }
  QV_cSett_MotionArea* MotionAreaPage() const { return m_pMotionArea; }
  QV_cSett_Event* ActionPage() const { return m_pAction; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QV_cDvrInfo* m_pDvrInfo = nullptr;
  QTabWidget* m_pTab;
  QV_cSett_Setup* m_pSetup;
  QV_cSett_MotionArea* m_pMotionArea;
  QV_cSett_Event* m_pAction;
};
