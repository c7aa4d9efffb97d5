// QV_Rewind, the stand-alone backup player: plays a .264 recording with its
// sound and converts recordings to AVI.
#include <QApplication>

#include "orderly_exit.h"
#include "shell/CQV_RewindApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CQV_RewindApp theApp;
  // Closing the window, the signals of a desktop session and the display
  // going all end in the same close: the play, load and sound threads joined.
  OrderlyExit orderly([&theApp] { theApp.ExitInstance(); });
  if (!theApp.InitInstance()) return 0;
  return orderly.Exec();
}
