#pragma once
// The DVR simulator program in a process of its own, so that its work is not
// counted in the benchmark's CPU time: 16 D1 cameras at 30 fps, log-in
// admin / 1234, no report records. It keeps its port across a Stop and a
// Start, so a restart looks to the client like the DVR coming back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "child_process.h"

// A loopback port nobody listens on now (and, with luck, the next one: the
// simulator's setting port is its command port + 1).
inline std::uint16_t FreeLoopbackPort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    const std::uint16_t port = ntohs(addr.sin_port);
    if (port != 0 && port < 65000) return port;
  }
  return 0;
}

class DvrsimProcess {
 public:
  static constexpr int kChannels = 16;

  explicit DvrsimProcess(std::uint16_t port = FreeLoopbackPort()) : port_(port) {}
  ~DvrsimProcess() { Stop(); }
  DvrsimProcess(const DvrsimProcess&) = delete;
  DvrsimProcess& operator=(const DvrsimProcess&) = delete;

  // Starts the program and waits until it takes connections.
  bool Start() {
    const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/d1_ntsc.264";
    // Its log lines (standard output) are not wanted; its errors are shown.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool started = process_.Start(
        {std::string(KARV_PROGRAM_DIR) + "/dvrsim", "--port", std::to_string(port_), "--channels",
         std::to_string(kChannels), "--user", "admin", "--password", "1234", "--stream", stream.string(), "--fps", "30",
         "--report-period", "0"},
        InheritedEnvironment(), {}, quiet);
    ::close(quiet);
    return started && WaitListening();
  }
  void Stop() { process_.Stop(std::chrono::seconds(5)); }
  std::uint16_t Port() const { return port_; }

 private:
  // The program takes a moment to open its port.
  bool WaitListening() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(port_);
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
      if (up) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::uint16_t port_;
  ChildProcess process_;
};
