/*
 * Helpers for tests of the connection code: simulator configurations, pumping the event loop until
 * a condition or a DVR line shows up, a frame sink that records what it is given, a recorder of
 * the site's broadcasts that gives each channel a sink, a site maker, and a scripted DVR on
 * loopback. BusRecorder makes the CountingSinks when windows are asked for and owns them, while
 * worker threads fill them under their mutex. RawDvr accepts a single connection on its own
 * thread, sends a reply header, reads the start command and only then runs the script.
 */
#include "connection_fixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dvr_frames.h"
#include "dvr_replies.h"
#include "qv_messages.h"

// The log-in the simulator accepts, the same one MakeSite gives a site.
dvrsim::SimConfig LoginConfig() {
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  return config;
}

dvrsim::SimConfig FourChannelConfig() {
  dvrsim::SimConfig config = LoginConfig();
  config.reportPeriod = std::chrono::milliseconds(20);
  const auto stream = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264";
  // All four channels play the same stream, each with 60 seconds of playback.
  for (int ch = 0; ch < 4; ++ch) config.channel.push_back({.stream = stream, .rateCode = 0, .playbackSeconds = 60});
  return config;
}

void PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

bool PumpUntilLine(const dvrsim::DvrSimulator& dvr, dvrsim::ConnectionKind kind, const std::string& line) {
  return PumpUntil([&] {
    const auto lines = dvr.ReceivedLines(kind);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  });
}

// Each byte is weighted by its 1-based position, so reordered bytes change the sum: {1,2} gives
// 1*1+2*2=5, while {2,1} gives 2*1+1*2=4.
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0, place = 0;
  for (std::uint8_t b : bytes) sum += b * ++place;
  return sum;
}

// ---- CountingSink -----------------------------------------------------------

void CountingSink::PushFrame(GopPtr frame) {
  // An optional delay per frame, for tests that need a slow sink.
  if (const int ms = pushMillis; ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  const std::uint8_t* data = frame->data.get();
  // The flag after the key-frame mark holds when the video part is longer than 12 bytes and bytes
  // 8 to 11 begin with a 00 00 01 or 00 00 00 01 start code.
  Frame seen{frame->videoSize,
             frame->audioSize,
             frame->pal,
             frame->resolution,
             frame->rateCode,
             (data[3] & 0x3F),
             frame->IsKeyFrame(),
             frame->videoSize > 12 && data[8] == 0 && data[9] == 0 && (data[10] == 1 || (data[10] == 0 && data[11] == 1)),
             ByteSum(std::span(data, frame->PayloadSize())),
             frame->recorded};
  // Only the push is locked; Frames hands back a copy, so a caller reads it without the lock while
  // workers keep pushing.
  std::lock_guard lock(mutex_);
  frames_.push_back(seen);
}

std::vector<CountingSink::Frame> CountingSink::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

int CountingSink::Count() const {
  std::lock_guard lock(mutex_);
  return int(frames_.size());
}

// ---- BusRecorder ----------------------------------------------------------------

LRESULT BusRecorder::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  messages.push_back(msg);
  if (msg == UM_DVR_STATUS) statuses.push_back(int(lParam));
  if (msg == UM_STATUS_TEXT) texts.push_back(*FromParam<QString>(lParam));
  // A window request gets one sink per video channel, with a wParam at or above kPlaybackSel
  // choosing playback; sinks_ keeps every sink alive as long as the recorder, so the pointers
  // given to the site and to live_ or playback_ stay valid.
  if (msg == UM_ADD_DVR_WINDOWS && lParam != 0) {
    auto* site = FromParam<QV_cUserInfo>(lParam);
    const bool playback = wParam >= WPARAM(QV_cUserInfo::kPlaybackSel);
    const int sel = playback ? QV_cUserInfo::kPlaybackSel : 0;
    for (int n = 0; n < site->GetVideoChCount(sel); ++n) {
      auto sink = std::make_unique<CountingSink>();
      const int ch = site->GetChID(sel, n);
      if (playback) {
        site->Set264_Search(sink.get(), n);
        playback_[ch] = sink.get();
      } else {
        site->Set264_Live(sink.get(), n);
        live_[ch] = sink.get();
      }
      sinks_.push_back(std::move(sink));
    }
  }
  // The test's hook runs last, so it sees the message already recorded.
  if (onMessage) onMessage(msg, wParam, lParam);
  return 0;
}

int BusRecorder::Count(UINT msg) const { return int(std::count(messages.begin(), messages.end(), msg)); }

std::unique_ptr<QV_cUserInfo> MakeSite(std::uint16_t port, QV_cUserDB* db, const char* kind) {
  auto site = std::make_unique<QV_cUserInfo>(db, 7);
  site->m_strName = "Lobby";
  site->m_strKind = kind;
  site->m_strAddress = "127.0.0.1";
  site->m_nCmdPort = port;
  site->m_strUserID = "admin";
  site->m_strPassword = "1234";
  return site;
}

// ---- RawDvr -------------------------------------------------------------------

std::vector<std::uint8_t> ReplyHeader(std::int32_t result, std::uint32_t length, std::int32_t code) {
  const auto bytes = dvrproto::EncodeReplyHeader(result, length, code);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> LivePacket(std::span<const std::uint8_t> payload) {
  const auto header = dvrproto::EncodeLiveHeader(std::uint16_t(payload.size() + dvrproto::kLiveHeaderSize));
  std::vector<std::uint8_t> packet(header.begin(), header.end());
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

void RawDvr::Peer::Send(std::span<const std::uint8_t> bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; partial sends are
    // resumed, and an error ends the send silently.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += std::size_t(n);
  }
}

std::string RawDvr::Peer::ReadLine() {
  for (;;) {
    // Whole lines are taken from a buffer kept between calls; a closed peer or the receive
    // time-out gives "".
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[512];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    pending_.append(buffer, std::size_t(n));
  }
}

bool RawDvr::Peer::WaitClosed(std::chrono::milliseconds timeout) {
  const auto limit = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < limit) {
    pollfd watch{fd_, POLLIN, 0};
    // Polls in 20 ms slices; a byte that arrives is thrown away, and only end of stream or an
    // error counts as closed.
    if (::poll(&watch, 1, 20) > 0) {
      char byte;
      if (::recv(fd_, &byte, 1, 0) <= 0) return true;
    }
  }
  return false;
}

RawDvr::RawDvr(Script script, int receiveBuffer) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // Set on the listener before listen, so the accepted socket inherits the buffer size.
  if (receiveBuffer > 0) ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The zeroed port lets the kernel pick a free one, read back by getsockname.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener_, 4);
  socklen_t length = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this, script = std::move(script)] {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd >= 0) {
      // Five seconds, so ReadLine returns rather than blocking for good when the client goes
      // quiet.
      const timeval timeout{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      Peer peer(fd);
      peer.Send(ReplyHeader(1, 0));
      peer.ReadLine();  // the connection's start command
      script(peer);
      ::close(fd);
    }
    done_ = true;
  });
}

RawDvr::~RawDvr() {
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}
