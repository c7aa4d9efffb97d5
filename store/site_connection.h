#pragma once
// One of a site's three TCP connections: its socket, the worker thread that
// opens and serves it, and the token that ends the worker's waits on the
// user-interface thread.
//
// Ending a connection: BeginClose marks it closing (cancelling the token, so
// a broadcast the worker waits for ends at once) and shuts the socket down,
// which ends a blocked read and a blocked send; FinishClose closes the socket
// once the worker has ended. The user-interface thread never waits for the
// worker, which a busy machine may keep from a processor for seconds: what
// must follow the worker's end (the close, a new start) runs when the worker
// reports its end by a posted call, and the ended thread is joined apart
// (FinishApart, background_job.h). Only the destructor joins it, at the
// program's close or when its site is freed. Sends hold sendMutex_, so a send
// never reaches a descriptor number that was closed and reused; the shutdown
// takes only closeMutex_, so it never waits behind a send to a stalled DVR.
//
// A send never waits for the DVR, and a line goes out whole or the
// connection ends: the lines are short, so a socket that cannot take one at
// once belongs to a DVR that stopped reading long ago. Part of the line may
// have gone out, and a line sent after it would reach the DVR glued to that
// part as one command, so the socket is shut down (the cut): nothing more
// goes out, and the worker's read ends as if the DVR had closed the
// connection. The user-interface thread sends too, and nobody holds
// sendMutex_ longer than one call that does not block.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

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
  // Sends a line without waiting; true when it went out whole. False when
  // the connection is not open, or the socket could not take it whole: the
  // connection is then cut.
  bool Send(std::string_view bytes);
  // A send cut the connection since the worker started (any thread).
  bool WasCut() const { return cut_.load(); }
  // A last line before the close: sent only when no other send is under way
  // and only what the socket takes at once, so a stalled DVR never holds the
  // close up.
  void SendParting(std::string_view bytes);
  // Milliseconds since the worker last noted an arrival (MarkReceived or
  // the start of service).
  std::int64_t MillisSinceReceived() const;
  // Whether this connection's share of the site status is counted.
  bool IsShareCounted() const { return shareCounted_.load(); }
  void SetShareCounted(bool counted) { shareCounted_ = counted; }

  // ---- the owner (user-interface thread) --------------------------------
  // Runs body on a new worker, clearing the closing mark. While an earlier
  // worker still runs (finishing a failed attempt or a close), it is told to
  // stop and the start waits for its end, unless a close comes first.
  void Start(std::function<void()> body);
  // Counts the workers started; work posted for one worker checks it, so it
  // never acts on a later one (any thread).
  std::uint64_t Generation() const { return generation_.load(); }
  // The worker runs (started, and not yet past its last use of this object).
  bool IsWorkerRunning() const { return running_.load(); }
  void BeginClose();
  // Closes the socket now, or once the worker has ended; what waited for the
  // worker's end (a start, AfterWorker) is dropped.
  void FinishClose();
  void Close() {
    BeginClose();
    FinishClose();
  }
  // Runs fn now when no worker runs, else on this thread once the worker has
  // ended, unless a close comes first or this connection is destroyed.
  void AfterWorker(std::function<void()> fn);
  // Runs fn on the user-interface thread after the current handler, unless
  // this connection is destroyed first.
  void PostWhileAlive(std::function<void()> fn);

  // ---- the worker -----------------------------------------------------------
  int Fd() const { return fd_.load(); }
  // Takes a connected socket; closed at once when the connection is closing.
  void Adopt(int fd);
  // Starting service counts as an arrival (the log-in reply has just come).
  void SetInService(bool inService);
  // Bytes arrived; cheap enough for every packet.
  void MarkReceived();
  // Closes the socket when the worker's loop ends by itself, so the next send
  // on it fails (that is how a dropped DVR is noticed).
  void Drop();
  // The same for a connection that was in service: also remembered until the
  // next Start, so the loss is seen without a send (any thread reads it).
  void DropEnded();
  bool WasDropped() const { return dropped_.load(); }

 private:
  void CloseFd();
  // The worker has ended (posted by it): what waited for that runs.
  void OnWorkerEnded(std::uint64_t generation);
  // An ended worker's thread is joined apart.
  void HandOffWorker();

  std::atomic<int> fd_{-1};
  std::mutex sendMutex_;   // held for a send and for the close
  std::mutex closeMutex_;  // held for the shutdown, the adoption and the close
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> inService_{false};
  std::atomic<bool> shareCounted_{false};
  std::atomic<bool> dropped_{false};
  std::atomic<bool> cut_{false};
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<std::int64_t> lastReceiveMs_{0};
  std::vector<std::function<void()>> afterWorker_;          // user-interface thread
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted work checks it (UI thread)
  CancelToken token_;
};
