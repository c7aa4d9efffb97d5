#pragma once
// Every way out of a program runs its one orderly close, while Qt and the
// program's static objects are whole:
// - Exec() runs the event loop, then the close: a return from main.
// - SIGTERM, SIGHUP and SIGINT (the desktop session ending, the terminal
//   going, Ctrl+C) become an event of the user-interface thread's loop: the
//   handler only writes to a pipe that a socket notifier watches. The event
//   ends every event loop, nested ones (a modal box) included, so that the
//   close runs in Exec(), below every handler. The handlers are installed
//   by the program's launcher before the program itself is loaded (see
//   stop_signals.h; long before the display, the database or a socket is
//   opened) and stay until the process ends: a signal before the loop runs
//   ends the run as soon as it does (or at once, before the main window is
//   made), and one during the close is absorbed by it. A second signal ends
//   the process at once, killed by that signal.
// - exit() called on the main thread by a library (Qt's X11 plugin calls
//   exit(1) when the display goes) destroys that thread's thread_local
//   objects before any static one: the close runs there.
//
// In the program's main.cpp:
//   int KarvProgramMain(int argc, char** argv) {
//     QApplication app(argc, argv);
//     ... the application object ...
//     OrderlyExit orderly([&theApp] { theApp.ExitInstance(); });
//     if (OrderlyExit::StopAsked()) return 0;
//     ... its start-up ...
//     return orderly.Exec();
//   }
// The close runs once, whichever way comes first; then whatever it and the
// windows before it left to finish apart (FinishApart) is waited for.
#include <functional>
#include <memory>

class QSocketNotifier;

class OrderlyExit {
 public:
  // Installs the stop signals' handlers (once per process) and forgets any
  // signal taken before: a fresh start.
  static void CatchStopSignals();
  // Whether a stop signal has come since.
  static bool StopAsked();

  // Arms the close and watches for stop signals (installing their handlers
  // where neither the launcher nor CatchStopSignals has).
  explicit OrderlyExit(std::function<void()> close);
  // Disarms the close; the handlers stay.
  ~OrderlyExit();
  OrderlyExit(const OrderlyExit&) = delete;
  OrderlyExit& operator=(const OrderlyExit&) = delete;

  // QCoreApplication::exec() (unless a stop signal came already: 0), then
  // the close; returns exec()'s status.
  int Exec();

 private:
  std::unique_ptr<QSocketNotifier> m_pNotifier;
};
