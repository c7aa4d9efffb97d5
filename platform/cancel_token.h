#pragma once
// A flag that ends a worker's wait on the user-interface thread at once.
// Cancelling wakes every waiter of the synchronous send (ui_thread.h).
#include <atomic>

class CancelToken {
 public:
  void Cancel();
  void Reset() { cancelled_.store(false); }
  bool IsCancelled() const { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

// Cancelled once when the program starts closing; never reset outside tests.
CancelToken& ProgramClosingToken();
