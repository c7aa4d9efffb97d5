#include "site_connection.h"

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "background_job.h"
#include "site_socket.h"
#include "ui_thread.h"

namespace {

// The coarse monotonic clock: a few nanoseconds per reading, which the live
// loop takes for every packet; its few milliseconds of grain do not matter
// against silences counted in seconds.
std::int64_t CoarseMillis() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

SiteConnection::~SiteConnection() {
  BeginClose();
  if (worker_.joinable()) worker_.join();
  CloseFd();
}

void SiteConnection::SetInService(bool inService) {
  if (inService) MarkReceived();
  inService_ = inService;
}

void SiteConnection::MarkReceived() { lastReceiveMs_.store(CoarseMillis(), std::memory_order_relaxed); }

std::int64_t SiteConnection::MillisSinceReceived() const {
  return CoarseMillis() - lastReceiveMs_.load(std::memory_order_relaxed);
}

bool SiteConnection::Send(std::string_view bytes) {
  std::lock_guard lock(sendMutex_);
  const int fd = fd_.load();
  if (fd < 0) return false;
  if (sitesocket::SendAll(fd, bytes) == bytes.size()) return true;
  cut_ = true;
  ::shutdown(fd, SHUT_RDWR);
  return false;
}

void SiteConnection::SendParting(std::string_view bytes) {
  std::unique_lock lock(sendMutex_, std::try_to_lock);
  const int fd = fd_.load();
  if (!lock.owns_lock() || fd < 0 || bytes.empty()) return;
  sitesocket::SendAll(fd, bytes);
}

void SiteConnection::Start(std::function<void()> body) {
  if (running_.load()) {
    BeginClose();
    afterWorker_.push_back([this, body = std::move(body)]() mutable { Start(std::move(body)); });
    return;
  }
  // What waited for the earlier worker's end is superseded by this start.
  afterWorker_.clear();
  HandOffWorker();
  CloseFd();  // what the earlier worker left
  token_.Reset();
  const std::uint64_t generation = ++generation_;
  dropped_ = false;
  cut_ = false;
  running_ = true;
  worker_ = std::thread([this, body = std::move(body), alive = std::weak_ptr<int>(alive_), generation] {
    body();
    inService_ = false;
    running_ = false;  // the worker's last use of this object
    PostToUiThread([this, alive, generation] {
      if (alive.lock()) OnWorkerEnded(generation);
    });
  });
}

void SiteConnection::BeginClose() {
  token_.Cancel();
  std::lock_guard lock(closeMutex_);
  if (const int fd = fd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void SiteConnection::FinishClose() {
  afterWorker_.clear();
  AfterWorker([this] { CloseFd(); });
}

void SiteConnection::AfterWorker(std::function<void()> fn) {
  if (running_.load()) {
    afterWorker_.push_back(std::move(fn));
    return;
  }
  HandOffWorker();
  fn();
}

void SiteConnection::OnWorkerEnded(std::uint64_t generation) {
  // A later worker has started meanwhile: the earlier one was handed off then.
  if (generation != generation_.load() || running_.load()) return;
  HandOffWorker();
  // Each may close or start again, which changes the list.
  std::vector<std::function<void()>> waited;
  waited.swap(afterWorker_);
  for (auto& fn : waited) fn();
}

void SiteConnection::HandOffWorker() {
  if (!worker_.joinable()) return;
  FinishApart([ended = std::make_shared<std::thread>(std::move(worker_))] { ended->join(); });
}

void SiteConnection::PostWhileAlive(std::function<void()> fn) {
  PostToUiThread([alive = std::weak_ptr<int>(alive_), fn = std::move(fn)] {
    if (alive.lock()) fn();
  });
}

void SiteConnection::Adopt(int fd) {
  std::scoped_lock lock(sendMutex_, closeMutex_);
  if (const int old = fd_.exchange(fd); old >= 0) ::close(old);
  // A close that began while the connect was under way found no socket to
  // shut down: do it now, so the worker's first read ends.
  if (token_.IsCancelled()) ::shutdown(fd, SHUT_RDWR);
}

void SiteConnection::Drop() { CloseFd(); }

void SiteConnection::DropEnded() {
  CloseFd();
  dropped_ = true;
}

void SiteConnection::CloseFd() {
  std::scoped_lock lock(sendMutex_, closeMutex_);
  if (const int fd = fd_.exchange(-1); fd >= 0) ::close(fd);
}
