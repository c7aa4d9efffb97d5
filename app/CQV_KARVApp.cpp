#include "CQV_KARVApp.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

#include "CMainFrame.h"
#include "message_beep.h"
#include "operator_notices.h"

CQV_KARVApp::CQV_KARVApp() = default;
CQV_KARVApp::~CQV_KARVApp() = default;

bool CQV_KARVApp::InitInstance() {
  QApplication::setApplicationName(QStringLiteral("QV_KARV"));
  // One font everywhere, so texts measure the same on every machine.
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  operator_notices::Install();
  m_Doc.OnNewDocument();
  m_pMainWnd = std::make_unique<CMainFrame>();
  if (!m_pMainWnd->LoadFrame()) {
    m_pMainWnd.reset();
    return false;
  }
  // Maximised: the window manager does it; without one (a kiosk, a bare X
  // server) the window still covers the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) m_pMainWnd->setGeometry(screen->availableGeometry());
  m_pMainWnd->showMaximized();
  return true;
}

void CQV_KARVApp::ExitInstance() {
  if (m_pMainWnd) m_pMainWnd->ShutDown();
  // The beeps' sound stream belongs to the application object, which an
  // exit() called by a library never destroys.
  CloseMessageBeeper();
}
