#include "shell/CMainFrame.h"

#include "convert/QV_cConvert.h"
#include "qv_messages.h"
#include "shell/CAboutDlg.h"
#include "shell/CQV_RewindView.h"
#include "ui_thread.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QStatusBar>

CMainFrame::CMainFrame(CQV_RewindView* view) : m_pView(view ? view : new CQV_RewindView) {
  m_pView->onPlayingChanged = [this] { FollowView(); };
  UpdateTitle();
  resize(kInitialWidth, kInitialHeight);
  setCentralWidget(m_pView);
  BuildMenu();
  statusBar()->showMessage(QStringLiteral("Ready"));
}

CMainFrame::~CMainFrame() {
  m_pView->onPlayingChanged = nullptr;  // the view goes after this frame's members
}

void CMainFrame::BuildMenu() {
  m_pFileMenu = menuBar()->addMenu(QStringLiteral("File(&F)"));
  m_pFileMenu->setToolTipsVisible(true);  // a command that is off says why
  m_pOpen = m_pFileMenu->addAction(QStringLiteral("Open(&O)..."));
  m_pOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  m_pOpen->setStatusTip(QStringLiteral("Open an existing document"));
  m_pFileMenu->addSeparator();
  m_pConvert = m_pFileMenu->addAction(QStringLiteral("Convert to avi"));
  m_pFileMenu->addSeparator();
  m_pExit = m_pFileMenu->addAction(QStringLiteral("Close(&X)"));
  m_pExit->setStatusTip(QStringLiteral("Quit the application; prompts to save documents"));

  QMenu* help = menuBar()->addMenu(QStringLiteral("Help(&H)"));
  m_pAbout = help->addAction(QStringLiteral("About Kinevo(&A)..."));
  m_pAbout->setStatusTip(QStringLiteral("Display program information, version number and copyright"));

  connect(m_pOpen, &QAction::triggered, this, [this] { m_pView->OnFileOpen(); });
  connect(m_pConvert, &QAction::triggered, this, [this] { m_pView->OnConvertAvi(); });
  connect(m_pExit, &QAction::triggered, this, &QWidget::close);
  connect(m_pAbout, &QAction::triggered, this, [this] {
    CAboutDlg about(this);
    about.exec();
  });
  connect(m_pFileMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
  UpdateCommandUI();
}

QAction* CMainFrame::Action(int command) const {
  switch (command) {
    case ID_FILE_OPEN: return m_pOpen;
    case ID_CONVERT_AVI: return m_pConvert;
    case ID_APP_EXIT: return m_pExit;
    case ID_APP_ABOUT: return m_pAbout;
    default: return nullptr;
  }
}

void CMainFrame::UpdateCommandUI() {
  m_pOpen->setEnabled(true);
  const bool convert = m_pView->CanConvert();
  m_pConvert->setEnabled(convert);
  m_pConvert->setToolTip(convert ? QString()
                                 : QStringLiteral("Close the recording that plays first: recordings are converted "
                                                  "while none plays."));
}

void CMainFrame::UpdateTitle() { setWindowTitle(m_Doc.GetTitle() + " - " + QStringLiteral("QV_Rewind")); }

void CMainFrame::FollowView() {
  m_Doc.SetPathName(m_pView->PlayingFile());
  UpdateTitle();
  UpdateCommandUI();
}

LRESULT CMainFrame::OnMessage(UINT, WPARAM, LPARAM) {
  // UM_PLAYBACK_STOPPED needs nothing here: the player plays no DVR playback.
  return 0;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  ShutDown();
  QMainWindow::closeEvent(event);
}

void CMainFrame::ShutDown() {
  // A conversion under way is abandoned, its workers joined: what it wrote
  // goes, and the next start tells the operator. The dialog that ran it is
  // gone by now unless the program ends inside it (the display went).
  for (QV_cConvert* conversion : findChildren<QV_cConvert*>()) conversion->Abandon();
  // The video window's threads end before the window they draw into goes.
  SendTo(m_pView, UM_CLOSE_VIDEO, 0, 0);
}
