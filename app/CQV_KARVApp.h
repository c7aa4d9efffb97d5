#pragma once
// The program's application object: the application's name and font, the
// operator notices, the document and the main window, shown maximised.
// Nothing of the window is stored between runs: every start has the same
// grid, the same docking bar and a maximised window.
#include <memory>

#include "QV_cKARVDoc.h"

class CMainFrame;

class CQV_KARVApp {
 public:
  CQV_KARVApp();
  ~CQV_KARVApp();

  // Creates and shows the main window; false when it cannot be made.
  bool InitInstance();
  // The program's end, whichever way it came (see main.cpp): the main
  // window's close without the question, unless File > Exit has run it.
  void ExitInstance();
  CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }

 private:
  QV_cKARVDoc m_Doc;
  std::unique_ptr<CMainFrame> m_pMainWnd;
};
