// QV_KARV, the windowed client: the main window with the alarm strip, the tool
// bar, the video grid and the side panel. Its data is the program folder's
// (the executable's folder, or KARV_HOME).
#include <QApplication>

#include "CQV_KARVApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CQV_KARVApp theApp;
  if (!theApp.InitInstance()) return 1;
  return app.exec();
}
