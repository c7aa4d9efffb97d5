#pragma once
// The player's main window: menu (File: Open, Convert to avi, Close; Help:
// About), a status bar, and the view that plays the recording, whose file
// names the window ("Untitled" while none plays). Closing it
// (or any other way out of the program) closes the view's video and audio
// windows before the window goes.
#include <QMainWindow>
#include <memory>

#include "message_window.h"
#include "shell/CQV_RewindDoc.h"

class CQV_RewindView;
class QAction;
class QMenu;

class CMainFrame : public QMainWindow, public MessageWindow {
 public:
  // Command numbers of the menu.
  enum Command {
    ID_FILE_OPEN = 57601,
    ID_CONVERT_AVI = 32771,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
  };
  static constexpr int kInitialWidth = 540;
  static constexpr int kInitialHeight = 360;

  // view: the view to host (the frame owns it); null makes the standard one.
  explicit CMainFrame(CQV_RewindView* view = nullptr);
  ~CMainFrame() override;

  CQV_RewindView* GetActiveView() const { return m_pView; }
  QAction* Action(int command) const;
  QMenu* FileMenu() const { return m_pFileMenu; }
  // Enables the menu's commands for the view's state (run as the File menu
  // opens and as a recording starts or stops); "Convert to avi", when off,
  // tells why in its tooltip.
  void UpdateCommandUI();

  // UM_PLAYBACK_STOPPED is answered with 0.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The close: a conversion under way is abandoned, then the view's video
  // and audio windows close (their threads joined). Run by closing the
  // window and by every other way out of the program.
  void ShutDown();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void UpdateTitle();
  // A recording started or stopped playing: title and commands follow.
  void FollowView();

  CQV_RewindDoc m_Doc;
  CQV_RewindView* m_pView;
  QMenu* m_pFileMenu = nullptr;
  QAction* m_pOpen = nullptr;
  QAction* m_pConvert = nullptr;
  QAction* m_pExit = nullptr;
  QAction* m_pAbout = nullptr;
};
