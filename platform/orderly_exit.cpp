#include "orderly_exit.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <utility>

#include "background_job.h"
#include "stop_signals.h"
#include "ui_thread.h"

namespace {

// On the user-interface thread, once a stop signal came.
void OnStopSignal() {
  stop_signals::Drain();
  // exit(), not quit(): quit() would first close the windows, and the main
  // window's close asks the operator.
  QCoreApplication::exit(0);
}

// The main thread's: exit() destroys it before any static object, and a
// return from main after the close has run and disarmed it.
struct CloseAtThreadEnd {
  std::function<void()> close;
  ~CloseAtThreadEnd() { RunOnce(); }
  void RunOnce() {
    if (auto run = std::exchange(close, nullptr)) {
      run();
      WaitForWorkApart();    // the threads of the windows that went, joined
      CloseUiThreadQueue();  // what a worker left behind posts after this is dropped
    }
  }
};
thread_local CloseAtThreadEnd t_close;

}  // namespace

void OrderlyExit::CatchStopSignals() {
  // A fresh start (tests make one after another), before the handlers are
  // in place: a signal that comes once they are is kept.
  stop_signals::Forget();
  stop_signals::Catch();
}

bool OrderlyExit::StopAsked() { return stop_signals::Came(); }

OrderlyExit::OrderlyExit(std::function<void()> close) {
  t_close.close = std::move(close);
  OpenUiThreadQueue();
  if (!stop_signals::Catch()) return;
  // A signal that came before is waiting in the pipe.
  m_pNotifier = std::make_unique<QSocketNotifier>(stop_signals::Pipe(), QSocketNotifier::Read);
  QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, OnStopSignal);
}

OrderlyExit::~OrderlyExit() { t_close.close = nullptr; }

int OrderlyExit::Exec() {
  // A stop asked for during the start-up (which a nested loop of it may
  // already have taken): no loop to run, only the close.
  const int status = StopAsked() ? 0 : QCoreApplication::exec();
  t_close.RunOnce();
  return status;
}

