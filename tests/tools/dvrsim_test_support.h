#pragma once
// What the simulator's tests share: test streams (the fixtures' folder,
// synthetic pictures written to a stream file) and the client side of the
// DVR command protocol over a blocking loopback socket (command lines out,
// reply headers and replies in, the log-in, and whether the sender has
// stalled or nothing comes).
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dvr_commands.h"
#include "dvr_replies.h"
#include "loopback_client.h"

// A test stream of tests/data.
inline std::filesystem::path Fixture(const std::string& name) {
  return std::filesystem::path(KARV_SOURCE_DIR) / "tests" / "data" / name;
}

// One IDR picture of exactly `size` bytes (start code, NAL header, a slice
// header starting a picture, then filler with no start code in it).
inline std::vector<std::uint8_t> SyntheticPicture(std::size_t size, std::uint8_t fill) {
  std::vector<std::uint8_t> unit = {0, 0, 0, 1, 0x65, 0x88};
  unit.resize(size, fill);
  return unit;
}

// The pictures one after the other: a stream file.
inline void WriteFile(const std::filesystem::path& file, const std::vector<std::vector<std::uint8_t>>& units) {
  std::ofstream out(file, std::ios::binary);
  for (const auto& unit : units) out.write(reinterpret_cast<const char*>(unit.data()), std::streamsize(unit.size()));
}

// The client side of the command protocol.
class Client : public LoopbackClient {
 public:
  using LoopbackClient::LoopbackClient;

  void Send(const std::string& line) { SendBytes({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}); }

  QV_SREPLY_HEADER ReadHeader() {
    const auto header = dvrproto::ParseReplyHeader(Read(dvrproto::kReplyHeaderSize));
    EXPECT_TRUE(header);
    return header.value_or(QV_SREPLY_HEADER{});
  }

  struct Reply {
    QV_SREPLY_HEADER header;
    std::vector<std::uint8_t> payload;
  };
  Reply ReadReply() {
    Reply reply{ReadHeader(), {}};
    reply.payload = Read(reply.header.payloadLength);
    return reply;
  }

  // The client's log-in: answer the DVR's headers with the log-in line until accepted.
  bool LogIn(const std::string& user, const std::string& password) {
    for (int round = 0; round < 5; ++round) {
      if (ReadHeader().IsLoginAccepted()) return true;
      Send(*dvrproto::LoginCommand(user, password));
    }
    return false;
  }

  // Waits, without reading, until the bytes queued for this client stop
  // growing for `still`: the sender is then blocked on a full connection.
  bool WaitUntilSenderBlocks(std::chrono::milliseconds still, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int last = -1;
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
      int queued = 0;
      if (::ioctl(fd_, FIONREAD, &queued) != 0) return false;
      const auto now = std::chrono::steady_clock::now();
      if (queued != last) {
        last = queued;
        since = now;
      } else if (queued > 0 && now - since >= still) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // True when nothing arrives within the wait (the connection stays open).
  bool Silent(std::chrono::milliseconds wait) {
    const timeval timeout{0, int(std::chrono::microseconds(wait).count())};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::uint8_t byte;
    const ssize_t r = ::recv(fd_, &byte, 1, 0);
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
};
