// QV_KARV, the windowed client: the main window with the alarm strip, the tool
// bar, the video grid and the side panel. Its data is the program folder's
// (the executable's folder, or KARV_HOME).
#include <QApplication>

#include "CQV_KARVApp.h"
#include "orderly_exit.h"
#include "program_entry.h"

// Loaded and run by the program's launcher, which catches the stop signals
// first: one ends the run cleanly from the program's first instant, before
// anything is opened (the display, the database, sockets, sound).
int KarvProgramMain(int argc, char** argv) {
  QApplication app(argc, argv);
  CQV_KARVApp theApp;
  // File > Exit, the signals of a desktop session and the display going all
  // end in the same close: recordings closed, DVRs logged out, every worker
  // joined, the database closed.
  OrderlyExit orderly([&theApp] { theApp.ExitInstance(); });
  if (OrderlyExit::StopAsked()) return 0;  // before the main window: nothing to close
  if (!theApp.InitInstance()) return 1;
  return orderly.Exec();
}
