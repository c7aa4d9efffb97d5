// QV_Rewind, the stand-alone backup player: plays a .264 recording with its
// sound and converts recordings to AVI.
#include <QApplication>

#include "orderly_exit.h"
#include "program_entry.h"
#include "shell/CQV_RewindApp.h"

// Loaded and run by the program's launcher, which catches the stop signals
// first: one ends the run cleanly from the program's first instant, before
// anything is opened (the display, sound).
int KarvProgramMain(int argc, char** argv) {
  QApplication app(argc, argv);
  CQV_RewindApp theApp;
  // Closing the window, the signals of a desktop session and the display
  // going all end in the same close: a conversion abandoned, the play, load
  // and sound threads joined.
  OrderlyExit orderly([&theApp] { theApp.ExitInstance(); });
  if (OrderlyExit::StopAsked()) return 0;  // before the main window: nothing to close
  if (!theApp.InitInstance()) return 0;
  return orderly.Exec();
}
