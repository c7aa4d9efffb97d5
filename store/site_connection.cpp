#include "site_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include "site_socket.h"

SiteConnection::~SiteConnection() { Close(); }

int SiteConnection::Send(std::string_view bytes) {
  std::lock_guard lock(fdMutex_);
  const int fd = fd_.load();
  if (fd < 0 || bytes.empty()) return 0;
  return int(sitesocket::SendAll(fd, bytes));
}

void SiteConnection::Reap() {
  if (running_.load()) BeginClose();
  FinishClose();
}

void SiteConnection::Start(std::function<void()> body) {
  Reap();
  token_.Reset();
  running_ = true;
  worker_ = std::thread([this, body = std::move(body)] {
    body();
    inService_ = false;
    running_ = false;
  });
}

void SiteConnection::BeginClose() {
  token_.Cancel();
  std::lock_guard lock(fdMutex_);
  if (const int fd = fd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void SiteConnection::FinishClose() {
  // A worker never closes its own connection this way; it uses Drop.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
  std::lock_guard lock(fdMutex_);
  CloseFdLocked();
}

void SiteConnection::Adopt(int fd) {
  std::lock_guard lock(fdMutex_);
  CloseFdLocked();
  fd_ = fd;
  // A close that began while the connect was under way found no socket to
  // shut down: do it now, so the worker's first read ends.
  if (token_.IsCancelled()) ::shutdown(fd, SHUT_RDWR);
}

void SiteConnection::Drop() {
  std::lock_guard lock(fdMutex_);
  CloseFdLocked();
}

void SiteConnection::CloseFdLocked() {
  if (const int fd = fd_.exchange(-1); fd >= 0) ::close(fd);
}
