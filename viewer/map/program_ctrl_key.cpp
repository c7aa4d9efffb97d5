#include "map/program_ctrl_key.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

namespace program_ctrl_key {

namespace {

bool s_bHeld = false;

// A key event can reach a window of the program while none of its windows
// is active (one sent by another program to a hidden window): only a press
// while the program is the active application, one of its windows active,
// is the operator's.
bool ProgramActive() {
  return QGuiApplication::applicationState() == Qt::ApplicationActive && QApplication::activeWindow();
}

class CtrlWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (const auto* key = static_cast<QKeyEvent*>(event); key->key() == Qt::Key_Control && !key->isAutoRepeat())
          s_bHeld = event->type() == QEvent::KeyPress && ProgramActive();
        break;
      case QEvent::ApplicationStateChange:
        // Its release goes to another program now.
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
          s_bHeld = false;
        break;
      case QEvent::ApplicationDeactivate: s_bHeld = false; break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void Watch() {
  static QPointer<CtrlWatch> watch;
  if (watch || !QCoreApplication::instance()) return;
  watch = new CtrlWatch(QCoreApplication::instance());  // goes with the application
  QCoreApplication::instance()->installEventFilter(watch);
}

bool Held() {
  Watch();
  return s_bHeld;
}

}  // namespace program_ctrl_key
