#pragma once
// Slow work that the user-interface thread must not wait for (hashing or
// checking a password takes a good part of a second on purpose): it runs on
// a thread of its own and its answer comes back to the user-interface thread
// by a posted call.
//
// Rules:
// - Nobody ever waits for the worker. Drop(), a new Start() and the
//   destructor only mark the answer as unwanted; the worker finishes on its
//   own and its answer is thrown away.
// - then(result) runs on the user-interface thread, at most once, and only
//   while this job is neither dropped nor restarted. A window that holds its
//   job as a member may therefore let then() use the window.
// - work runs on the worker: it gets copies of what it needs and touches no
//   window and no object of its owner.
// Start, Drop and IsRunning: user-interface thread only.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class BackgroundJob {
 public:
  BackgroundJob() = default;
  ~BackgroundJob() { Drop(); }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs work() on a worker thread, then then(result) on the user-interface
  // thread. An answer still awaited from an earlier Start is dropped.
  template <typename Work, typename Then>
  void Start(Work work, Then then) {
    Launch([work = std::move(work), then = std::move(then)]() mutable -> std::function<void()> {
      auto result = work();
      return [then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); };
    });
  }

  // Whether an answer is awaited (started, not handed over, not dropped).
  bool IsRunning() const;
  // The answer awaited, if any, is thrown away when it comes.
  void Drop();

 private:
  struct Ticket;
  // body runs on the worker and returns the call that hands its answer over.
  void Launch(std::function<std::function<void()>()> body);

  std::shared_ptr<Ticket> ticket_;
};
