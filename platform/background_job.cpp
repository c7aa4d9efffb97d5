#include "background_job.h"

#include <QCoreApplication>
#include <atomic>
#include <system_error>
#include <thread>

#include "ui_thread.h"

// Shared by the job and its worker; `wanted` is read and cleared on the
// user-interface thread only, atomic because the answer of a worker that
// outlives the application is dropped on the worker.
struct BackgroundJob::Ticket {
  std::atomic<bool> wanted{true};
};

bool BackgroundJob::IsRunning() const { return ticket_ && ticket_->wanted.load(); }

void BackgroundJob::Drop() {
  if (ticket_) ticket_->wanted.store(false);
  ticket_.reset();
}

void BackgroundJob::Launch(std::function<std::function<void()>()> body) {
  Drop();
  auto ticket = std::make_shared<Ticket>();
  ticket_ = ticket;
  auto run = [ticket, body = std::move(body)] {
    std::function<void()> handOver = body();
    PostToUiThread([ticket, handOver = std::move(handOver)] {
      // Without the application (it is being torn down) nobody awaits the answer.
      if (!QCoreApplication::instance() || !ticket->wanted.exchange(false)) return;
      handOver();
    });
  };
  try {
    std::thread(run).detach();
  } catch (const std::system_error&) {
    run();  // no thread to be had: slow, but the answer still comes
  }
}
