#pragma once
// One of a site's three TCP connections: its socket, the worker thread that
// opens and serves it, and the token that ends the worker's waits on the
// user-interface thread.
//
// Ending a connection: BeginClose marks it closing (cancelling the token, so
// a broadcast the worker waits for ends at once) and shuts the socket down,
// which ends a blocked read; FinishClose joins the worker and then closes the
// socket, once. Sends from any thread are serialised with the close, so a
// send never reaches a descriptor number that was closed and reused.
#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "cancel_token.h"

class SiteConnection {
 public:
  SiteConnection() = default;
  ~SiteConnection();  // closes and joins
  SiteConnection(const SiteConnection&) = delete;
  SiteConnection& operator=(const SiteConnection&) = delete;

  // ---- any thread ---------------------------------------------------------
  bool IsOpen() const { return fd_.load() >= 0; }
  // True from the log-in until the receive loop ends: the connection is in use.
  bool IsInService() const { return inService_.load(); }
  bool IsClosing() const { return token_.IsCancelled(); }
  const CancelToken* Token() const { return &token_; }
  // Sends every byte; returns how many went out (0 when not open).
  int Send(std::string_view bytes);

  // ---- the owner (user-interface thread) --------------------------------
  // Ends what an earlier worker left (one still running is only finishing a
  // failed attempt: its last waits are cancelled).
  void Reap();
  // Reaps, clears the closing mark and runs body on a new worker.
  void Start(std::function<void()> body);
  void BeginClose();
  void FinishClose();
  void Close() {
    BeginClose();
    FinishClose();
  }

  // ---- the worker -----------------------------------------------------------
  int Fd() const { return fd_.load(); }
  // Takes a connected socket; closed at once when the connection is closing.
  void Adopt(int fd);
  void SetInService(bool inService) { inService_ = inService; }
  // Closes the socket when the worker's loop ends by itself, so the next send
  // on it fails (that is how a dropped DVR is noticed).
  void Drop();

 private:
  void CloseFdLocked();

  std::atomic<int> fd_{-1};
  std::mutex fdMutex_;  // held for sends, shutdown and close
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> inService_{false};
  CancelToken token_;
};
