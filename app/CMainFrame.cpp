// Creation of the main window: the rows, the status bar, the menu and the
// objects the frame owns, in the order the bus needs.
#include "CMainFrame.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QMoveEvent>
#include <QStatusBar>

#include "CAboutDlg.h"
#include "QV_cAddSlider.h"
#include "QV_cAlarmView.h"
#include "QV_cControlDlg.h"
#include "QV_cCoolDialogBar.h"
#include "QV_cEventManager.h"
#include "QV_cFormView.h"
#include "QV_cMenuView.h"
#include "QV_cPopManager.h"
#include "QV_cPop_SettingDvr.h"
#include "QV_cSplitt.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "map/QV_cMapViewer.h"

namespace {

QString Tr(const char* text) { return QV_cMultiLanguage::GetTrans(QString::fromUtf8(text)); }

}  // namespace

CMainFrame::CMainFrame() {
  // The title never shows a document name.
  setWindowTitle(QStringLiteral("KARV"));
  m_AudioTimer.setInterval(AudioPopupAnimation::kTimerMs);
  QObject::connect(&m_AudioTimer, &QTimer::timeout, this, [this] { OnAudioTimer(); });
  QV_cUserInfo::AddGoneListener(this, [this](QV_cUserInfo* site) {
    if (site == m_pSettingInfo) CloseSettingDvr();
  });
}

CMainFrame::~CMainFrame() {
  DestroyWindow();
  QV_cUserInfo::RemoveGoneListener(this);
}

bool CMainFrame::LoadFrame() {
  if (m_bCreated) return true;
  if (OnCreate() != 0) return false;
  // The rows' first updates: each joins the bus.
  GetAlarmView()->OnInitialUpdate();
  GetMenuView()->OnInitialUpdate();
  GetFormView()->OnInitialUpdate();
  return true;
}

bool CMainFrame::OnCreateClient() {
  m_wndSplitter = new QV_cSplitt(this);
  m_wndSplitter->CreateView(kAlarmRow, new QV_cAlarmView, kAlarmRowHeight);
  m_wndSplitter->CreateView(kToolRow, new QV_cMenuView, kToolRowHeight);
  m_wndSplitter->CreateView(kGridRow, new QV_cFormView, 0);
  setCentralWidget(m_wndSplitter);
  return true;
}

int CMainFrame::OnCreate() {
  // 1. The three rows.
  if (!OnCreateClient()) return -1;
  // 2. The status bar.
  CreateStatusBar();
  // 3. Docking happens on the right only (step 11).
  // 4. The operator's language.
  QV_cMultiLanguage::SetLanguage(SystemLanguageId());
  // 5. The data facade opens the site database and joins the bus first.
  m_pUpdateData = new QV_cUpdateData(nullptr);
  GetAlarmView()->SetUpdateData(m_pUpdateData);
  GetMenuView()->SetUpdateData(m_pUpdateData);
  // 6.-9. The side panel inside its docking bar.
  m_pControlDlg = new QV_cControlDlg(nullptr);
  m_pDialogBar = new QV_cCoolDialogBar();
  m_pControlDlg->SetUpdateDataWnd(m_pUpdateData);
  if (!m_pDialogBar->Create(this, m_pControlDlg, Tr("Connect View"))) return -1;
  // 10. The frame joins the bus and becomes the program's main window.
  m_pUpdateData->SetMainFrame(this);
  QV_cUserDB::SetMainWnd(this);
  // 11. The bar docks at the right edge only.
  m_pDialogBar->setAllowedAreas(Qt::RightDockWidgetArea);
  addDockWidget(Qt::RightDockWidgetArea, m_pDialogBar);
  // 12. The map viewer lies over the grid.
  m_pMapViewer = new QV_cMapViewer(GetFormView());
  m_pMapViewer->OnInitDialog();
  m_pMapViewer->hide();
  GetFormView()->SetMapViewer(m_pMapViewer);
  // 13. The event manager, a window of its own.
  m_pEventManager = new QV_cEventManager(m_pUpdateData);
  m_pEventManager->OnInitDialog();
  m_pEventManager->SetAlarmView(GetAlarmView());
  // 14. The configuration pop-ups, centred on this window.
  m_pPopManager = std::make_unique<QV_cPopManager>(this);
  // 15.-16. The audio-channel pop-up, hidden until asked for.
  m_AudioPopup = AudioPopupAnimation();
  m_pAddSlider = new QV_cAddSlider(this);
  m_pAddSlider->hide();
  // 17. The menu in the operator's language.
  CreateMenu();
  TranslateMenu();
  m_bCreated = true;
  return 0;
}

void CMainFrame::CreateStatusBar() {
  m_pReady = new QLabel(Tr("Ready"));
  statusBar()->addWidget(m_pReady, 1);
}

// Menu 128 in English; TranslateMenu puts it into the operator's language.
void CMainFrame::CreateMenu() {
  const auto add = [this](QMenu* menu, const char* text, int command) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setData(command);
    QObject::connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    return action;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  add(file, "E&xit", ID_APP_EXIT)->setStatusTip(Tr("Quit the application"));
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  QAction* bar = add(view, "&Status Bar", ID_VIEW_STATUS_BAR);
  bar->setCheckable(true);
  bar->setChecked(true);
  bar->setStatusTip(Tr("Show or hide the status bar"));
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  add(help, "&About KARV...", ID_APP_ABOUT)->setStatusTip(Tr("Display program information and version"));
}

void CMainFrame::TranslateMenu() {
  // Every text by its position; an item without a translation keeps its
  // English text, and every item keeps its command.
  for (QAction* top : menuBar()->actions()) {
    top->setText(QV_cMultiLanguage::GetTrans(top->text()));
    if (QMenu* menu = top->menu()) {
      for (QAction* item : menu->actions()) item->setText(QV_cMultiLanguage::GetTrans(item->text()));
    }
  }
}

QAction* CMainFrame::Action(int command) const {
  for (QAction* top : menuBar()->actions()) {
    if (!top->menu()) continue;
    for (QAction* item : top->menu()->actions())
      if (item->data().toInt() == command) return item;
  }
  return nullptr;
}

void CMainFrame::OnCommand(int id) {
  switch (id) {
    case ID_APP_EXIT: close(); break;
    case ID_VIEW_STATUS_BAR: {
      statusBar()->setVisible(!statusBar()->isVisible());
      if (QAction* bar = Action(ID_VIEW_STATUS_BAR)) bar->setChecked(statusBar()->isVisible());
      break;
    }
    case ID_APP_ABOUT: CAboutDlg(this).exec(); break;
    case ID_EVENT_PLAYBACK: PlayEvent(m_strEventCode, m_strEventTime, -1); break;
    default: break;  // the framework's other commands do nothing
  }
}

QV_cAlarmView* CMainFrame::GetAlarmView() const {
  return m_wndSplitter ? static_cast<QV_cAlarmView*>(m_wndSplitter->GetPane(kAlarmRow)) : nullptr;
}

QV_cMenuView* CMainFrame::GetMenuView() const {
  return m_wndSplitter ? static_cast<QV_cMenuView*>(m_wndSplitter->GetPane(kToolRow)) : nullptr;
}

QV_cFormView* CMainFrame::GetFormView() const {
  return m_wndSplitter ? static_cast<QV_cFormView*>(m_wndSplitter->GetPane(kGridRow)) : nullptr;
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Every start has the side panel at its own width (nothing is kept
  // between runs); sizes given before the window is laid out do not hold.
  if (m_bDockSized || !m_pDialogBar) return;
  m_bDockSized = true;
  QMetaObject::invokeMethod(
      this, [this] { if (m_pDialogBar) resizeDocks({m_pDialogBar}, {kDockWidth}, Qt::Horizontal); },
      Qt::QueuedConnection);
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (isVisible() && GetFormView()) GetFormView()->OnFrameMoved();
}
