// Closing the main window and the order in which what it owns goes.
#include <QCloseEvent>
#include <QCoreApplication>

#include "CMainFrame.h"
#include "QV_cAddSlider.h"
#include "QV_cAlarmView.h"
#include "QV_cControlDlg.h"
#include "QV_cCoolDialogBar.h"
#include "QV_cEventManager.h"
#include "QV_cFormView.h"
#include "QV_cMenuView.h"
#include "QV_cPopManager.h"
#include "QV_cPop_SettingDvr.h"
#include "QV_cUpdateData.h"
#include "map/QV_cMapViewer.h"

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!OnClose()) {
    event->ignore();
    return;
  }
  DestroyWindow();
  event->accept();
  QCoreApplication::quit();
}

bool CMainFrame::OnClose() {
  if (QV_cUserDB::GetPermision() < 3 &&
      !QV_cUserDB::AskConfirm(QV_cMultiLanguage::GetTrans("Log out"), QV_cMultiLanguage::GetTrans("Log out?")))
    return false;
  RaiseCloseFlag();
  return true;
}

void CMainFrame::ShutDown() {
  if (m_bDestroyed) return;
  RaiseCloseFlag();
  DestroyWindow();
}

void CMainFrame::RaiseCloseFlag() {
  // Pending cross-thread calls of the DVR workers end at once and nothing is
  // broadcast any more, so no handler runs while the objects go. The
  // workers themselves are joined by the data facade's teardown.
  if (m_pControlDlg && m_pUpdateData) m_pUpdateData->CloseProgram();
}

bool CMainFrame::DestroyWindow() {
  if (m_bDestroyed) return true;
  m_bDestroyed = true;
  m_AudioTimer.stop();
  // 1. The DVR-setting window closes its setting connection.
  delete m_pSettingDvr;
  m_pSettingDvr = nullptr;
  m_pSettingInfo = nullptr;
  // 2.-3. The side panel (its tree stops the keep-alive and the
  // reconnection), then its docking bar.
  if (m_pControlDlg) m_pControlDlg->DestroyWindow();
  delete m_pControlDlg;
  m_pControlDlg = nullptr;
  delete m_pDialogBar;
  m_pDialogBar = nullptr;
  // 4. The data facade disconnects every DVR, joins every connection's
  // workers and frees the sites; nobody is on the bus after it.
  if (GetAlarmView()) GetAlarmView()->SetUpdateData(nullptr);
  if (GetMenuView()) GetMenuView()->SetUpdateData(nullptr);
  if (m_pUpdateData) m_pUpdateData->DestroyWindow();
  delete m_pUpdateData;
  m_pUpdateData = nullptr;
  // 5.-8. The map viewer, the pop-ups, the event manager, the audio pop-up.
  delete m_pMapViewer;
  m_pMapViewer = nullptr;
  m_pPopManager.reset();
  delete m_pEventManager;
  m_pEventManager = nullptr;
  delete m_pAddSlider;
  m_pAddSlider = nullptr;
  // 9. Every video window, then the audio window.
  if (GetFormView()) GetFormView()->Teardown();
  QV_cUserDB::SetMainWnd(nullptr);
  return true;
}
