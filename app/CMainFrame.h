#pragma once
// The main window "KARV": three fixed rows (the alarm strip, the tool bar and
// the video grid), the side panel in the docking bar "Connect View" on the
// right, a status bar and the menu File / View / Help.
//
// The frame creates and owns the long-lived objects of the libraries: the
// data facade (which owns the site database and joins the bus first), the
// side panel and its docking bar, the map viewer, the event manager, the
// pop-up manager, the audio-channel pop-up and the one DVR-setting window.
// It is on the bus and is the program's main window: it answers the
// libraries' questions about DVR state, relays notices to the panels that
// own the work, opens the pop-ups and the DVR-setting window, and pages
// through the event log for the alarm strip.
//
// Closing asks "Log out?" while somebody is logged on; the other ways out of
// the program (signals, the display going) close the same way without the
// question (ShutDown). Then the close flag is raised (pending cross-thread
// calls end, nothing is broadcast any more), the data facade disconnects
// every DVR and joins every worker, and the objects go in a fixed order; the
// grid's video windows and the audio window go last.
//
// User-interface thread only; the program starts no thread of its own.
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <memory>

#include "QV_cMultiLanguage.h"
#include "QV_cRegedit.h"
#include "audio_popup_animation.h"
#include "event_paging.h"

class QLabel;
class QMenu;
class QV_cAddSlider;
class QV_cAlarmView;
class QV_cControlDlg;
class QV_cCoolDialogBar;
class QV_cEventManager;
class QV_cFormView;
class QV_cMapViewer;
class QV_cMenuView;
class QV_cPopManager;
class QV_cPop_SettingDvr;
class QV_cSplitt;
class QV_cUpdateData;
class QV_cUserInfo;

class CMainFrame : public QMainWindow, public QV_cRegedit {
 public:
  // Menu commands.
  enum Command {
    ID_APP_EXIT = 57665,
    ID_VIEW_STATUS_BAR = 59393,
    ID_APP_ABOUT = 57664,
    ID_EVENT_PLAYBACK = 32771,       // "Playback" of the event-log menu
    ID_EVENT_PLAYBACK_NONE = 32773,  // the same, shown disabled
  };
  enum Row { kAlarmRow = 0, kToolRow = 1, kGridRow = 2 };
  static constexpr int kAlarmRowHeight = 80;
  static constexpr int kToolRowHeight = 40;
  static constexpr int kDockWidth = 241;  // the side panel's own width
  static constexpr QSize kSettingSize{650, 550};

  CMainFrame();
  ~CMainFrame() override;

  // Creates the rows, the status bar, the menu and the objects the frame
  // owns, then gives the three rows their first update. False when the
  // window cannot be made.
  bool LoadFrame();
  // Destroys what the frame owns in the order the shut-down needs. Run by
  // the close; also by the destructor when nothing closed the window.
  bool DestroyWindow();
  // The close without the question, for every other way out of the program
  // (a signal, the display going, the end of main): the close flag, then
  // DestroyWindow. Nothing once the window is destroyed.
  void ShutDown();

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // A menu command (the menu's actions, and the event-log menu).
  void OnCommand(int id);

  // ---- the parts, for the libraries' accessors and for tests ---------------
  QV_cAlarmView* GetAlarmView() const;
  QV_cMenuView* GetMenuView() const;
  QV_cFormView* GetFormView() const;
  QV_cSplitt* GetSplitter() const { return m_wndSplitter; }
  QV_cUpdateData* GetUpdateData() const { return m_pUpdateData; }
  QV_cControlDlg* GetControlDlg() const { return m_pControlDlg; }
  QV_cCoolDialogBar* GetDialogBar() const { return m_pDialogBar; }
  QV_cMapViewer* GetMapViewer() const { return m_pMapViewer; }
  QV_cEventManager* GetEventManager() const { return m_pEventManager; }
  QV_cPopManager* GetPopManager() const { return m_pPopManager.get(); }
  QV_cAddSlider* GetAddSlider() const { return m_pAddSlider; }
  QV_cPop_SettingDvr* GetSettingDvr() const { return m_pSettingDvr; }
  QV_cUserInfo* GetSettingSite() const { return m_pSettingInfo; }
  int IsMapMode() const { return m_bMapMode; }
  QAction* Action(int command) const;
  // The event-log context menu while it is open (null otherwise).
  QMenu* EventMenu() const { return m_pEventMenu; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // ---- creation ----
  int OnCreate();
  bool OnCreateClient();
  void CreateStatusBar();
  void CreateMenu();
  void TranslateMenu();
  // Asks "Log out?" while somebody is logged on; false when the operator
  // cancels, else raises the close flag.
  bool OnClose();
  void RaiseCloseFlag();

  // ---- messages ----
  void RelayToSearchPage(UINT msg, WPARAM site);
  void BusyEnd();
  void OnMapMode(int on);
  void OnAudioPopup(QV_cUserInfo* site, int mode);
  void OnAudioTimer();
  void OnMute();
  void OnEventPage(int direction);
  void OnEventLogMenu(const QString* code, const QString* time);
  void OnEventPlayback(const struct QV_sEventPlayback* record);
  void PlayEvent(const QString& code, const QString& time, int mask);
  void OnLogonChanged(int on);

  // ---- the DVR-setting window ----
  void OnOpenDvrSetting(QV_cUserInfo* site);
  void CloseSettingDvr();
  void OnSettingDvrStatus(int id, int status);
  LRESULT OnSendDvrSection(WPARAM buffer, LPARAM desc);
  // The setting site while it is still in the address book.
  QV_cUserInfo* ListedSettingSite() const;

  QV_cSplitt* m_wndSplitter = nullptr;  // the central widget
  QLabel* m_pReady = nullptr;           // the status bar's idle text
  QV_cUpdateData* m_pUpdateData = nullptr;
  QV_cMultiLanguage m_MultiLanguage;
  QV_cControlDlg* m_pControlDlg = nullptr;
  QV_cCoolDialogBar* m_pDialogBar = nullptr;
  int m_bMapMode = 0;
  QV_cMapViewer* m_pMapViewer = nullptr;
  QV_cEventManager* m_pEventManager = nullptr;
  std::unique_ptr<QV_cPopManager> m_pPopManager;
  QV_cAddSlider* m_pAddSlider = nullptr;
  AudioPopupAnimation m_AudioPopup;
  QTimer m_AudioTimer;
  QV_cUserInfo* m_pSettingInfo = nullptr;  // not owned
  QV_cPop_SettingDvr* m_pSettingDvr = nullptr;
  int m_nSettingSerial = 0;  // counts the setting windows made
  int m_nSettingFresh = 0;   // the window made last, until the requests queued before it are through
  QString m_strEventCode;
  QString m_strEventTime;
  EventCursor m_EventCursor;  // where the last page went
  QMenu* m_pEventMenu = nullptr;  // while it is open
  bool m_bDockSized = false;  // the docking bar gets its width at the first showing
  bool m_bCreated = false;
  bool m_bDestroyed = false;
};
