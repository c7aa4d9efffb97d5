/*
 * Creates and shows the main frame, then has its view report unfinished conversions; ExitInstance
 * reaches the frame's ShutDown only after InitInstance has made the frame.
 */
#include "shell/CQV_RewindApp.h"

#include "shell/CMainFrame.h"
#include "shell/CQV_RewindView.h"

#include <QApplication>

CQV_RewindApp::CQV_RewindApp() = default;
CQV_RewindApp::~CQV_RewindApp() = default;

bool CQV_RewindApp::InitInstance() {
  QApplication::setApplicationName(QStringLiteral("QV_Rewind"));
  m_pMainWnd = std::make_unique<CMainFrame>();
  m_pMainWnd->show();
  m_pMainWnd->GetActiveView()->TellUnfinishedConversions();
  return true;
}

void CQV_RewindApp::ExitInstance() {
  if (m_pMainWnd) m_pMainWnd->ShutDown();
}
