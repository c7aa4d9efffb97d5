#include "orderly_exit.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

#include "background_job.h"
#include "ui_thread.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// From the handler to the notifier. Made once and kept for the process's
// life: a handler running on another thread may still write to it.
int g_signalPipe[2] = {-1, -1};
std::atomic<bool> g_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written by a signal handler");

// Only async-signal-safe calls in here.
void OnSignal(int number) {
  if (g_signalled.exchange(true)) {
    // The close is under way (or waiting for its turn): this one ends it.
    ::signal(number, SIG_DFL);
    ::raise(number);
    return;
  }
  const int saved = errno;
  const char byte = char(number);
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

void SetStopSignalAction(void (*action)(int)) {
  struct sigaction sa {};
  sa.sa_handler = action;
  sigemptyset(&sa.sa_mask);
  // Blocking calls of the workers go on as if nothing happened.
  sa.sa_flags = SA_RESTART;
  for (int number : kStopSignals) ::sigaction(number, &sa, nullptr);
}

// On the user-interface thread, once a stop signal came.
void OnStopSignal() {
  char bytes[16];
  while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
  }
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

OrderlyExit::OrderlyExit(std::function<void()> close) {
  t_close.close = std::move(close);
  OpenUiThreadQueue();
  g_signalled = false;  // a fresh start (tests make one after another)
  // Without a pipe the signals keep their default action.
  if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_pNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, OnStopSignal);
  SetStopSignalAction(OnSignal);
}

OrderlyExit::~OrderlyExit() {
  t_close.close = nullptr;
  if (m_pNotifier) SetStopSignalAction(SIG_DFL);
}

int OrderlyExit::Exec() {
  const int status = QCoreApplication::exec();
  t_close.RunOnce();
  return status;
}

