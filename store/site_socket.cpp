/*
 * Wraps the POSIX calls a DVR connection uses. ConnectWithTimeout connects without blocking and
 * polls in 50 ms steps, checking both the cancel callback and the connect deadline, then returns a
 * blocking socket. RecvExact with a deadline waits with poll and reads with MSG_DONTWAIT; without
 * one it blocks with MSG_WAITALL, and Discard uses it in 4 KiB chunks. LookUp runs the resolver
 * chosen at its start on a background job. BufferedReader keeps one receive buffer from Start to
 * Stop, with its unread bytes between begin_ and end_.
 */
#include "site_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace sitesocket {
namespace {

// How often a pending connect looks at its cancel flag.
constexpr int kConnectPollMillis = 50;

bool SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  // Sets or clears only O_NONBLOCK and keeps the other flags; false when either fcntl fails.
  return ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

bool WaitConnected(int fd, const std::function<bool()>& cancelled) {
  const auto deadline = std::chrono::steady_clock::now() + dvrdeadline::kConnect;
  while (!cancelled()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd watch{fd, POLLOUT, 0};
    // Waits at most 50 ms, so cancelled() and the deadline are checked at least that often. A
    // timeout or EINTR loops back to those checks.
    const int ready = ::poll(&watch, 1, kConnectPollMillis);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    // POLLOUT means the connect has finished, whether it succeeded or failed; SO_ERROR of 0 is the
    // only success.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  return false;
}

std::optional<in_addr_t> SystemLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  // The hints ask only for IPv4, so ai_addr is a sockaddr_in; only the first result is used.
  const in_addr_t addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return addr;
}

std::mutex g_resolverMutex;
Resolver g_resolver;  // empty: the system's

Resolver CurrentResolver() {
  std::lock_guard lock(g_resolverMutex);
  // Copied under the lock, so a lookup keeps the resolver it started with even if SetResolver runs
  // meanwhile.
  return g_resolver ? g_resolver : Resolver(SystemLookup);
}

}  // namespace

bool WaitReadable(int fd, Deadline deadline) {
  if (fd < 0) return true;  // poll would skip it; the read reports it
  for (;;) {
    // Rounded up, so 0.4 ms left polls for 1 ms rather than 0. A deadline 3 ms past gives -3,
    // clamped to 0, which is a single look without waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watch{fd, POLLIN, 0};
    // A deadline already passed still looks once, without waiting.
    const int ready = ::poll(&watch, 1, int(std::clamp<std::int64_t>(left, 0, INT_MAX)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read reports what is wrong
    // Ends only after a look that had no time left; a poll that timed out with time still left
    // loops and recomputes.
    if (ready == 0 && left <= 0) return false;
  }
}

std::optional<in_addr_t> DottedAddress(const std::string& text) {
  in_addr addr{};
  if (::inet_pton(AF_INET, text.c_str(), &addr) != 1) return std::nullopt;
  return addr.s_addr;
}

void SetResolver(Resolver resolver) {
  std::lock_guard lock(g_resolverMutex);
  g_resolver = std::move(resolver);
}

bool LookUp(BackgroundJob& job, const std::string& host, std::function<void(std::optional<in_addr_t>)> then) {
  // An empty host never reaches the resolver and yields nullopt.
  return job.Start([host, resolve = CurrentResolver()] { return host.empty() ? std::nullopt : resolve(host); },
                   std::move(then), dvrdeadline::kLookup);
}

int ConnectWithTimeout(const sockaddr_in& addr, const std::function<bool()>& cancelled) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  bool connected = false;
  if (SetBlocking(fd, false)) {
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // errno is read only when connect failed. EINPROGRESS is the usual non-blocking answer and is
    // then awaited.
    connected = rc == 0 || (errno == EINPROGRESS && WaitConnected(fd, cancelled));
  }
  if (connected && SetBlocking(fd, true)) {
    // TCP_USER_TIMEOUT takes milliseconds; the kernel drops the connection when sent data stays
    // unacknowledged that long.
    const unsigned unackedMillis = unsigned(std::chrono::milliseconds(dvrdeadline::kUnacked).count());
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unackedMillis, sizeof unackedMillis);
    // Command lines are short and each one is awaited by the DVR: no batching.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
  }
  ::close(fd);
  return -1;
}

bool RecvExact(int fd, void* dst, std::size_t n, Deadline deadline) {
  auto* at = static_cast<std::uint8_t*>(dst);
  const bool timed = deadline != kNoDeadline;
  while (n > 0) {
    if (timed && !WaitReadable(fd, deadline)) return false;
    // With a deadline, poll has just reported bytes, so MSG_DONTWAIT takes what is there without
    // blocking past the deadline.
    const ssize_t got = ::recv(fd, at, n, timed ? MSG_DONTWAIT : MSG_WAITALL);
    // EAGAIN on a timed read means nothing was ready after all, so it waits again.
    if (got < 0 && (errno == EINTR || (timed && (errno == EAGAIN || errno == EWOULDBLOCK)))) continue;
    // 0 means the peer closed the connection.
    if (got <= 0) return false;
    at += got;
    n -= std::size_t(got);
  }
  return true;
}

bool Discard(int fd, std::size_t n, Deadline deadline) {
  std::uint8_t scratch[4096];
  while (n > 0) {
    // With n = 10000, this reads 4096, 4096, then 1808.
    const std::size_t part = n < sizeof scratch ? n : sizeof scratch;
    if (!RecvExact(fd, scratch, part, deadline)) return false;
    n -= part;
  }
  return true;
}

std::size_t SendAll(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // Stops at a full socket (EAGAIN) or an error, leaving the short count for the caller.
    if (n <= 0) break;
    sent += std::size_t(n);
  }
  return sent;
}

void BufferedReader::Start(int fd) {
  fd_ = fd;
  begin_ = end_ = 0;
  // The buffer is allocated once and kept across Starts; it is left uninitialised because bytes
  // are only read after recv wrote them.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kCapacity);
}

void BufferedReader::Stop() {
  fd_ = -1;
  begin_ = end_ = 0;
  buffer_.reset();
}

bool BufferedReader::Read(void* dst, std::size_t n) {
  auto* at = static_cast<std::uint8_t*>(dst);
  const std::size_t buffered = std::min(n, Buffered());
  std::memcpy(at, buffer_.get() + begin_, buffered);
  begin_ += buffered;
  at += buffered;
  n -= buffered;
  // The buffer is empty now: the rest goes straight to the caller, what
  // follows it into the buffer.
  while (n > 0) {
    // A scatter read: the kernel fills the caller's remaining n bytes first, and the overflow
    // lands in the buffer. With n = 100 and got = 1500, 100 go direct and end_ becomes 1400.
    iovec parts[2] = {{at, n}, {buffer_.get(), kCapacity}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    const ssize_t got = ::recvmsg(fd_, &message, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    const std::size_t direct = std::min(n, std::size_t(got));
    at += direct;
    n -= direct;
    begin_ = 0;
    // A short read (got < n) leaves end_ at 0, and the loop reads again.
    end_ = std::size_t(got) - direct;
  }
  return true;
}

bool BufferedReader::Discard(std::size_t n) {
  for (;;) {
    const std::size_t skipped = std::min(n, Buffered());
    begin_ += skipped;
    n -= skipped;
    if (n == 0) return true;
    // Buffered bytes are skipped first; only then is the socket read.
    if (!Refill()) return false;
  }
}

bool BufferedReader::Refill() {
  begin_ = end_ = 0;
  for (;;) {
    // Takes as much as the whole buffer holds in one call.
    const ssize_t got = ::recv(fd_, buffer_.get(), kCapacity, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    end_ = std::size_t(got);
    return true;
  }
}

}  // namespace sitesocket
