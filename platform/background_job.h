#pragma once
// Slow work that the user-interface thread must not wait for (a name lookup,
// or hashing or checking a password, which takes a good part of a second on
// purpose): it runs on a worker thread and its answer comes back to the
// user-interface thread by a posted call. This is the program's one way to
// work apart from the window.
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
// - Jobs given a purpose share one worker for it, so abandoned work cannot
//   pile up (each password check holds 64 MiB while it runs): at most one
//   work of a purpose runs at a time, and a Start of that purpose replaces
//   the answer awaited from any earlier one, which is then never handed over
//   (its work is skipped when it has not begun). Give each window its own
//   purpose. Jobs without a purpose each run on a thread of their own (for
//   work that may hang, such as a name lookup).
// - Work that may hang is given a deadline: when its answer has not come by
//   then, then() gets an empty answer (a default-made result) at the
//   deadline, and the answer that comes later is dropped.
// Start, Drop and IsRunning: user-interface thread only.
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <utility>

class BackgroundJob {
 public:
  BackgroundJob() = default;
  // purpose names the work; jobs with the same purpose share its one worker.
  explicit BackgroundJob(std::string purpose);
  ~BackgroundJob() { Drop(); }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs work() on a worker thread, then then(result) on the user-interface
  // thread. An answer still awaited from an earlier Start is dropped. False
  // when no thread could be had: nothing runs and then() is never called.
  template <typename Work, typename Then>
  bool Start(Work work, Then then) {
    return Launch([work = std::move(work), then = std::move(then)]() mutable -> std::function<void()> {
      auto result = work();
      return [then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); };
    });
  }
  // As Start, with a deadline `within` from now: then() gets the answer, or
  // an empty one at the deadline, whichever comes first. Work that may hang
  // is given a job without a purpose: a worker of its own.
  template <typename Work, typename Then>
  bool Start(Work work, Then then, std::chrono::milliseconds within) {
    using Result = decltype(work());
    auto shared = std::make_shared<Then>(std::move(then));
    return Launch(
        [work = std::move(work), shared]() mutable -> std::function<void()> {
          auto result = work();
          return [shared, result = std::move(result)]() mutable { (*shared)(std::move(result)); };
        },
        Deadline{within, [shared] { (*shared)(Result{}); }});
  }

  // Whether an answer is awaited (started, not handed over, not dropped or replaced).
  bool IsRunning() const;
  // The answer awaited, if any, is thrown away when it comes.
  void Drop();

 private:
  struct Ticket;
  struct Lane;
  // When the answer is due, and the call that hands over an empty one then.
  struct Deadline {
    std::chrono::milliseconds within;
    std::function<void()> handOverEmpty;
  };
  // body runs on the worker and returns the call that hands its answer over.
  bool Launch(std::function<std::function<void()>()> body, std::optional<Deadline> deadline = std::nullopt);
  // A lane's worker: run, then whatever the lane was given meanwhile.
  static void ServeLane(const std::shared_ptr<Lane>& lane, std::function<void()> run);

  std::shared_ptr<Lane> lane_;  // null: no purpose
  std::shared_ptr<Ticket> ticket_;
};

// Work that must be done before the program ends but that the user-interface
// thread must not wait for: a video window that goes leaves its threads here,
// to be joined and what they used freed. It runs on one worker, in the
// order given, and is never skipped; what the work holds is let go there too.
// The program's close waits for all of it (OrderlyExit). Without a thread
// to be had, the work runs on the caller.
void FinishApart(std::function<void()> work);
// Returns once every work given to FinishApart so far has run.
void WaitForWorkApart();
