/*
 * Implements the simulator's socket helpers over POSIX calls: UniqueFd owns a descriptor,
 * ListenOnLoopback opens the listening socket whose chosen port LocalPort reads back, SendAll and
 * SendTrickled write bytes, and ShutdownBoth and CloseWithReset end connections. Setting up the
 * listener throws std::runtime_error carrying errno's text, while the send helpers report failure
 * by returning false.
 */
#include "socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dvrsim {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // The self check keeps a self-move from closing the descriptor it keeps; otherwise ours is
  // closed first and the other is left at -1, so its destructor closes nothing.
  if (this != &other) {
    Reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

UniqueFd ListenOnLoopback(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  // A restarted simulator gets its port back at once.
  const int on = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  // Up to 16 connections may wait here to be accepted.
  if (::listen(fd.Get(), 16) != 0) throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
  return fd;
}

std::uint16_t LocalPort(int fd) {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  // Returns 0 when the address cannot be read; after ListenOnLoopback(0) it gives the port the
  // kernel picked.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return 0;
  return ntohs(addr.sin_port);
}

bool SendAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // An interrupted send is retried; any other zero or negative result ends with false. A partial
    // send, say 300 of 1000 bytes, moves the span on to the other 700.
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes = bytes.subspan(std::size_t(sent));
  }
  return true;
}

bool SendTrickled(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds gap) {
  for (std::uint8_t byte : bytes) {
    // Woken early only by the connection's end: the peer's close or our shutdown.
    pollfd watch{fd, POLLRDHUP, 0};
    const int ended = ::poll(&watch, 1, int(gap.count()));
    // Only a full gap with no event (poll returns 0) goes on to send; an event or a failure other
    // than EINTR ends the trickle, and after EINTR the byte is sent at once without waiting out
    // the rest of the gap.
    if (ended != 0 && !(ended < 0 && errno == EINTR)) return false;
    if (!SendAll(fd, std::span(&byte, 1))) return false;
  }
  return true;
}

void ShutdownBoth(int fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void CloseWithReset(UniqueFd fd) {
  // A zero linger time makes close() send RST and drop the connection.
  const linger hard{1, 0};
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  fd.Reset();
}

std::string PeerName(int fd) {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  // "?" stands for a peer whose address cannot be read.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return "?";
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace dvrsim
