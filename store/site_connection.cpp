#include "site_connection.h"

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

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

SiteConnection::~SiteConnection() { Close(); }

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

void SiteConnection::Reap() {
  if (running_.load()) BeginClose();
  FinishClose();
}

void SiteConnection::Start(std::function<void()> body) {
  Reap();
  token_.Reset();
  ++generation_;
  dropped_ = false;
  cut_ = false;
  running_ = true;
  worker_ = std::thread([this, body = std::move(body)] {
    body();
    inService_ = false;
    running_ = false;
  });
}

void SiteConnection::BeginClose() {
  token_.Cancel();
  std::lock_guard lock(closeMutex_);
  if (const int fd = fd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void SiteConnection::FinishClose() {
  // A worker never closes its own connection this way; it uses Drop.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
  CloseFd();
}

bool SiteConnection::WorkerWaitsOnUs() const { return uiCalls_.load() > 0 && IsUiThread(); }

void SiteConnection::FinishCloseWhenFree() {
  if (!WorkerWaitsOnUs()) return FinishClose();
  PostWhileAlive([this, worker = Generation()] {
    if (Generation() == worker) FinishCloseWhenFree();
  });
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
