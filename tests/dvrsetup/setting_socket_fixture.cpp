/*
 * Test helpers for the DVR setting connection. ReplyWindow records each UM_DVR_DATA and UM_DVR_ACK
 * message a QV_cSocket posts to it. SettingClient wires one socket to such a window and turns its
 * asynchronous connect and replies into blocking waits. SilentDvr is a loopback listener on a
 * background thread that stores what it receives and answers at most one all-zero header. Pointers
 * from Find and WaitFor point into the replies vector, so they stay valid only until it next
 * grows.
 */
#include "setting_socket_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "setting_packet.h"
#include "wait_for.h"

namespace {
// Size of the client's log-in packet, header plus payload. SilentDvr sends its one answer when its
// received byte count first reaches this.
constexpr qsizetype kLogInPacketSize = dvrsetting::kHeaderSize + dvrsetting::kLoginPayloadSize;
}  // namespace

// UM_DVR_DATA brings the packet header through lParam and a QByteArray payload through wParam; the
// payload is moved out rather than copied. UM_DVR_ACK brings the opcode in wParam and the result
// in lParam. Any other message is dropped and never reaches onReply.
LRESULT ReplyWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == UM_DVR_DATA) {
    const auto* header = FromParam<const QV_SPACKET_HEADER>(lParam);
    replies.push_back({msg, header->opcode, header->ResultCode(), std::move(*FromParam<QByteArray>(wParam))});
  } else if (msg == UM_DVR_ACK) {
    replies.push_back({msg, int(wParam), int(lParam), {}});
  } else {
    return 0;
  }
  // The handler sees the entry just stored, so it may act on the socket in the middle of a
  // delivery. It must not keep the reference, because a later push_back can reallocate.
  if (onReply) onReply(replies.back());
  return 0;
}

// A linear scan that returns the earliest match, so repeated replies with the same opcode always
// yield the first.
const DeliveredReply* ReplyWindow::Find(UINT msg, int opcode) const {
  for (const auto& reply : replies)
    if (reply.msg == msg && reply.opcode == opcode) return &reply;
  return nullptr;
}

int ReplyWindow::Count(UINT msg, int opcode) const {
  int count = 0;
  // The bool adds 0 or 1 to the count.
  for (const auto& reply : replies) count += reply.msg == msg && reply.opcode == opcode;
  return count;
}

// The lambda records the connectFinished outcome and counts how many times it fired, so tests can
// check that it fired exactly once.
SettingClient::SettingClient(std::uint16_t port, const QString& userId, const QString& password) {
  socket.SetReciveWnd(&window);
  socket.SetEnvironment("127.0.0.1", QString::number(port), userId, password);
  QObject::connect(&socket, &QV_cSocket::connectFinished, [this](bool loggedIn) {
    finished = loggedIn;
    ++finishedSignals;
  });
}

bool SettingClient::Connect() {
  socket.Connect();
  // Longer than the socket's own 10 s limits: the socket must end the attempt itself.
  ::WaitFor([&] { return finished.has_value(); }, 25000);
  // If no signal arrived before the deadline, finished stays empty and is read as not logged in.
  return finished.value_or(false);
}

bool SettingClient::ConnectAndTakeBlock(QV_cDvrInfo& info) {
  if (!Connect()) return false;
  const DeliveredReply* block = WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig);
  // Succeeds only when log-in worked, a configuration block arrived in time, and SetDvr accepted
  // it with 0.
  return block && info.SetDvr(block->payload) == 0;
}

// Waits until at least count matching replies exist, then returns the count-th one. For example,
// count 2 with matches at indices 1 and 4 returns index 4. On a timeout with fewer matches, seen
// never reaches count and the result is null.
const DeliveredReply* SettingClient::WaitFor(UINT msg, int opcode, int count) {
  ::WaitFor([&] { return window.Count(msg, opcode) >= count; });
  const DeliveredReply* found = nullptr;
  int seen = 0;
  for (const auto& reply : window.replies)
    if (reply.msg == msg && reply.opcode == opcode && ++seen == count) found = &reply;
  return found;
}

// The descriptor carries the section's size and opcode. The tests treat a return of 1 as sent and
// 0 as refused before sending.
int SettingClient::Upload(int opcode, const QByteArray& section) {
  const QV_sDvrSection desc{int(section.size()), opcode};
  return socket.Send_DvrInfo(section.constData(), &desc);
}

// Binding to port 0 on loopback lets the kernel choose a free port, which getsockname then reads
// back.
SilentDvr::SilentDvr(bool acceptLogIn) : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener_, 1);
  socklen_t length = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
  port_ = ntohs(addr.sin_port);
  // The 20 ms poll timeout bounds how long stop_ can go unseen. The thread watches the listener
  // until one client arrives, then only that client, so a second connection is never accepted.
  thread_ = std::thread([this, acceptLogIn] {
    int client = -1;
    char buffer[256];
    while (!stop_) {
      pollfd watch{client < 0 ? listener_ : client, POLLIN, 0};
      if (::poll(&watch, 1, 20) <= 0) continue;
      if (client < 0) {
        client = ::accept(listener_, nullptr, nullptr);
        continue;
      }
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      // End of stream or an error marks the client as closed and ends the thread.
      if (got <= 0) {
        closed_ = true;
        break;
      }
      std::lock_guard lock(mutex_);
      // This is computed before appending, so it is true only for the recv that first brings the
      // total up to the packet size. For example, with a 64-byte packet arriving as 40 and then 30
      // bytes, the second recv sees 40 < 64 and 70 >= 64, so the answer goes out once.
      const bool logInWhole = received_.size() < kLogInPacketSize && received_.size() + got >= kLogInPacketSize;
      received_.append(buffer, got);
      // MSG_NOSIGNAL stops a peer that has already closed from raising SIGPIPE in the test
      // process.
      if (acceptLogIn && logInWhole) {
        const std::array<char, dvrsetting::kHeaderSize> accepted{};  // opcode 0, no payload
        ::send(client, accepted.data(), accepted.size(), MSG_NOSIGNAL);
      }
    }
    if (client >= 0) ::close(client);
  });
}

SilentDvr::~SilentDvr() {
  // stop_ must be set before join, or the loop never ends; the thread notices it within one poll
  // period.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

QByteArray SilentDvr::Received() const {
  // The lock is needed because the thread appends concurrently; the caller gets a copy taken under
  // it.
  std::lock_guard lock(mutex_);
  return received_;
}
