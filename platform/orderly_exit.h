#pragma once
// Every way out of a program runs its one orderly close, while Qt and the
// program's static objects are whole:
// - Exec() runs the event loop, then the close: a return from main.
// - SIGTERM, SIGHUP and SIGINT (the desktop session ending, the terminal
//   going, Ctrl+C) become an event of the user-interface thread's loop: the
//   handler only writes to a pipe that a socket notifier watches. The event
//   ends every event loop, nested ones (a modal box) included, so that the
//   close runs in Exec(), below every handler. A second signal ends the
//   process at once, killed by that signal.
// - exit() called on the main thread by a library (Qt's X11 plugin calls
//   exit(1) when the display goes) destroys that thread's thread_local
//   objects before any static one: the close runs there.
//
// One object, made in main on the user-interface thread after the
// application object, holding what the close needs:
//   OrderlyExit orderly([&theApp] { theApp.ExitInstance(); });
//   return orderly.Exec();
// The close runs once, whichever way comes first; then whatever it and the
// windows before it left to finish apart (FinishApart) is waited for.
#include <functional>
#include <memory>

class QSocketNotifier;

class OrderlyExit {
 public:
  explicit OrderlyExit(std::function<void()> close);
  // Disarms the close and gives the signals back their default action.
  ~OrderlyExit();
  OrderlyExit(const OrderlyExit&) = delete;
  OrderlyExit& operator=(const OrderlyExit&) = delete;

  // QCoreApplication::exec(), then the close; returns exec()'s status.
  int Exec();

 private:
  std::unique_ptr<QSocketNotifier> m_pNotifier;
};
