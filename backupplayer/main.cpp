// QV_Rewind, the stand-alone backup player: plays a .264 recording with its
// sound and converts recordings to AVI.
#include <QApplication>

#include "shell/CQV_RewindApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CQV_RewindApp theApp;
  if (!theApp.InitInstance()) return 0;
  return app.exec();
}
