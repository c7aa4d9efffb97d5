#include "background_job.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "ui_thread.h"

// Shared by the job, its lane and its worker. `wanted` is cleared on the
// user-interface thread and read by a lane's worker too (a work that waited
// and is no longer wanted is skipped); the answer of a worker that outlives
// the application is dropped on the worker.
struct BackgroundJob::Ticket {
  std::atomic<bool> wanted{true};
};

// The one worker of a purpose: the work it runs, then the newest work
// started meanwhile. Lanes live for the program; a worker holds its own.
struct BackgroundJob::Lane {
  std::mutex mutex;
  bool busy = false;             // a worker runs (under mutex)
  std::function<void()> next;    // the work it runs next (under mutex)
  std::weak_ptr<Ticket> newest;  // the answer awaited in this lane (user-interface thread)
};

namespace {

bool RunApart(std::function<void()> fn) {
  try {
    std::thread(std::move(fn)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

BackgroundJob::BackgroundJob(std::string purpose) {
  static std::mutex lanesMutex;
  static std::map<std::string, std::shared_ptr<Lane>> lanes;
  std::lock_guard lock(lanesMutex);
  auto& lane = lanes[std::move(purpose)];
  if (!lane) lane = std::make_shared<Lane>();
  lane_ = lane;
}

bool BackgroundJob::IsRunning() const { return ticket_ && ticket_->wanted.load(); }

void BackgroundJob::Drop() {
  if (ticket_) ticket_->wanted.store(false);
  ticket_.reset();
}

void BackgroundJob::ServeLane(const std::shared_ptr<Lane>& lane, std::function<void()> run) {
  for (;;) {
    run();
    std::lock_guard lock(lane->mutex);
    if (!lane->next) {
      lane->busy = false;
      return;
    }
    run = std::move(lane->next);
    lane->next = nullptr;
  }
}

bool BackgroundJob::Launch(std::function<std::function<void()>()> body, std::optional<Deadline> deadline) {
  Drop();
  auto ticket = std::make_shared<Ticket>();
  ticket_ = ticket;
  std::function<void()> run = [ticket, body = std::move(body)] {
    std::function<void()> handOver = body();
    PostToUiThread([ticket, handOver = std::move(handOver)] {
      // Without the application (it is being torn down) nobody awaits the answer.
      if (!QCoreApplication::instance() || !ticket->wanted.exchange(false)) return;
      handOver();
    });
  };
  // Whichever of the answer and the deadline comes first takes the ticket.
  if (deadline)
    QTimer::singleShot(deadline->within, QCoreApplication::instance(),
                       [ticket, handOverEmpty = std::move(deadline->handOverEmpty)] {
                         if (ticket->wanted.exchange(false)) handOverEmpty();
                       });
  if (!lane_) {
    if (RunApart(std::move(run))) return true;
    Drop();
    return false;
  }
  // A newer start of the purpose replaces the answer awaited from an older one.
  if (const auto older = lane_->newest.lock()) older->wanted.store(false);
  lane_->newest = ticket;
  {
    std::lock_guard lock(lane_->mutex);
    if (lane_->busy) {
      // In place of a work that waited, whose answer was just dropped; this
      // one too is skipped when its answer is no longer wanted by its turn.
      lane_->next = [ticket, run = std::move(run)] {
        if (ticket->wanted.load()) run();
      };
      return true;
    }
    lane_->busy = true;
  }
  if (RunApart([lane = lane_, run = std::move(run)] { ServeLane(lane, run); })) return true;
  std::lock_guard lock(lane_->mutex);
  lane_->busy = false;
  Drop();
  return false;
}

namespace {

// The work given to FinishApart and its one worker, which waits for more
// once it has run dry. Never destroyed: the worker lives as long as the
// process, past the statics.
struct WorkApart {
  std::mutex mutex;  // held only to edit the queue, never across a work
  std::condition_variable more;  // work came
  std::condition_variable idle;  // all work given so far has run
  std::deque<std::function<void()>> queue;
  bool running = false;  // the worker runs a work
  bool started = false;  // the worker exists
};

WorkApart& Apart() {
  static auto* apart = new WorkApart;
  return *apart;
}

void ServeApart() {
  WorkApart& apart = Apart();
  std::unique_lock lock(apart.mutex);
  for (;;) {
    apart.more.wait(lock, [&] { return !apart.queue.empty(); });
    std::function<void()> work = std::move(apart.queue.front());
    apart.queue.pop_front();
    apart.running = true;
    lock.unlock();
    work();
    work = nullptr;
    lock.lock();
    apart.running = false;
    if (apart.queue.empty()) apart.idle.notify_all();
  }
}

}  // namespace

void FinishApart(std::function<void()> work) {
  WorkApart& apart = Apart();
  std::unique_lock lock(apart.mutex);
  // Made once, so that a window going seldom waits for a thread to start.
  if (!apart.started) apart.started = RunApart(ServeApart);
  if (!apart.started) {
    lock.unlock();
    work();
    return;
  }
  apart.queue.push_back(std::move(work));
  apart.more.notify_one();
}

void WaitForWorkApart() {
  WorkApart& apart = Apart();
  std::unique_lock lock(apart.mutex);
  apart.idle.wait(lock, [&] { return apart.queue.empty() && !apart.running; });
}
