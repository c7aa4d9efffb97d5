#pragma once
// A blocking client socket to a port on 127.0.0.1 with a receive time-out, so
// a missing reply fails a test instead of hanging it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

class LoopbackClient {
 public:
  explicit LoopbackClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // Only a guard against a hang: a simulator under a sanitizer on a busy
    // machine can take seconds to build a large block.
    const timeval timeout{60, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~LoopbackClient() { ::close(fd_); }
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool Connected() const { return connected_; }
  void SendBytes(std::span<const std::uint8_t> bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

  // Exactly n bytes, or fewer when the connection ends or the time-out passes.
  std::vector<std::uint8_t> Read(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::recv(fd_, bytes.data() + got, n - got, 0);
      if (r <= 0) break;
      got += std::size_t(r);
    }
    bytes.resize(got);
    return bytes;
  }

  // True when the peer has closed the connection (recv sees its end, not a time-out).
  bool AtEnd() {
    std::uint8_t byte;
    return ::recv(fd_, &byte, 1, 0) == 0;
  }

 protected:
  int fd_;

 private:
  bool connected_ = false;
};
