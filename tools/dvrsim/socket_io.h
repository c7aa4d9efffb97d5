#pragma once
// The few socket operations the simulator needs, over plain POSIX sockets.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace dvrsim {

// Owns one file descriptor and closes it once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

// A listening TCP socket on 127.0.0.1:port (0 = any free port). Throws
// std::runtime_error when the port cannot be had.
UniqueFd ListenOnLoopback(std::uint16_t port);
std::uint16_t LocalPort(int fd);

// Sends every byte (MSG_NOSIGNAL: a closed peer is an error, not a signal).
bool SendAll(int fd, std::span<const std::uint8_t> bytes);

// Sends the bytes one at a time, gap apart (the first after one gap too);
// false once the connection ends, which the wait notices at once.
bool SendTrickled(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds gap);

// Wakes a thread blocked on the socket: its reads see the end, its sends fail.
void ShutdownBoth(int fd);

// Closes a just-accepted connection with a reset instead of an orderly end.
void CloseWithReset(UniqueFd fd);

// "127.0.0.1:54321" of the peer, for log lines.
std::string PeerName(int fd);

}  // namespace dvrsim
