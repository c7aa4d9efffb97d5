#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Made once and kept for the process's life: a handler running on another
// thread may still write to it.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_came{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written by a signal handler");

// Only async-signal-safe calls in here.
void OnSignal(int number) {
  if (g_came.exchange(true)) {
    // The close is under way (or waiting for its turn): this one ends it.
    ::signal(number, SIG_DFL);
    ::raise(number);
    return;
  }
  const int saved = errno;
  const char byte = char(number);
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

namespace stop_signals {

bool Catch() {
  if (g_pipe[0] >= 0) return true;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Blocking calls of the workers go on as if nothing happened.
  sa.sa_flags = SA_RESTART;
  for (int number : kStopSignals) ::sigaction(number, &sa, nullptr);
  return true;
}

bool Came() { return g_came; }

int Pipe() { return g_pipe[0]; }

void Drain() {
  char bytes[16];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void Forget() {
  g_came = false;
  Drain();
}

}  // namespace stop_signals
