#pragma once
// The backup player's application object: names the program, opens its
// main window and tells the operator of conversions an earlier run did not
// finish. A recording named on the command line is not opened; the
// operator opens one from the File menu.
#include <memory>

class CMainFrame;

class CQV_RewindApp {
 public:
  CQV_RewindApp();
  ~CQV_RewindApp();

  // Creates and shows the main window; false when it cannot run.
  bool InitInstance();
  // The program's end, whichever way it came (see main.cpp): the main
  // window's close.
  void ExitInstance();
  CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }

 private:
  std::unique_ptr<CMainFrame> m_pMainWnd;
};
