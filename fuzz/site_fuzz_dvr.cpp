/*
 * Runs one connection of a site against a scripted DVR on the loopback interface and collects what
 * the site delivers. FuzzSite::Run points the single Bus at a fresh SiteRun, starts the DVR's
 * serving thread, then calls proc_Connect on the calling thread, so the receive loop and its
 * broadcasts run before that call returns. On UM_ADD_DVR_WINDOWS the Bus binds one CollectingSink
 * per opened channel, and each sink appends frames to run.live or run.playback. The Bus also
 * copies report and search-reply broadcasts into the run. After the disconnect and join, Run
 * copies the camera table under the camera lock and detaches the bus, so no sink or pointer
 * outlives the returned run.
 */
#include "site_fuzz_dvr.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "QV_cUserDB.h"
#include "frame_sink.h"
#include "message_window.h"
#include "qv_messages.h"

namespace fuzz {
namespace {

class CollectingSink : public MessageWindow, public QV_IFrameSink {
 public:
  // Holds a reference to a vector inside a SiteRun, so the sink must go before that run does; Run
  // clears the bus's sinks before it returns.
  CollectingSink(std::vector<SeenFrame>& frames, int channel) : frames_(frames), channel_(channel) {}
  LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
  // Tags each frame with the channel id this sink was bound to, so a target can compare it with
  // the channel in the frame's own descriptor.
  void PushFrame(GopPtr frame) override { frames_.push_back({channel_, std::move(frame)}); }
  int PlaybackDelay() override { return 0; }

 private:
  std::vector<SeenFrame>& frames_;  // the loop runs on the thread that reads them
  int channel_;
};

// The grid view's part, and a record of the broadcasts the targets check.
class Bus : public MessageWindow {
 public:
  Bus() { QV_cUserDB::SetRegedit(this); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Between runs, run is null and every message is dropped, so nothing is written into a run
    // that Run has already returned.
    if (!run) return 0;
    // A wParam at or above kPlaybackSel asks for playback windows and anything below it for live
    // windows; a zero lParam carries no site and is skipped.
    if (msg == UM_ADD_DVR_WINDOWS && lParam != 0) BindWindows(wParam >= WPARAM(QV_cUserInfo::kPlaybackSel),
                                                              FromParam<QV_cUserInfo>(lParam));
    if (msg == UM_REPORT_CHANGED) run->reports.push_back(*FromParam<QV_sReportChange>(lParam)->report);
    if (msg == UM_SEARCH_REPLY) {
      const auto* reply = FromParam<QV_sSearchReply>(lParam);
      // Keeps the reply header plus exactly length payload bytes, which is the same shape the
      // search target rebuilds from the stream.
      run->searchReplies.emplace_back(reply->bytes, reply->bytes + dvrproto::kReplyHeaderSize + reply->length);
    }
    return 0;
  }
  SiteRun* run = nullptr;
  std::vector<std::unique_ptr<CollectingSink>> sinks;

 private:
  // Makes one sink for each video channel of the chosen selection, tags it with that channel's id
  // and binds it to window slot n; the bus owns the sinks until Run clears them.
  void BindWindows(bool playback, QV_cUserInfo* site) {
    const int sel = playback ? QV_cUserInfo::kPlaybackSel : 0;
    for (int n = 0; n < site->GetVideoChCount(sel); ++n) {
      const int ch = site->GetChID(sel, n);
      sinks.push_back(std::make_unique<CollectingSink>(playback ? run->playback : run->live, ch));
      if (playback) {
        site->Set264_Search(sinks.back().get(), n);
      } else {
        site->Set264_Live(sinks.back().get(), n);
      }
    }
  }
};

Bus& TheBus() {
  // Built on first use, with notices silenced before the bus exists; the bus is never deleted, so
  // the same one serves every input.
  static Bus* bus = [] {
    QV_cUserDB::SetNoticeHook([](const QString&) {});  // notices are not what is checked
    return new Bus;
  }();
  return *bus;
}

// The DVR side: accepts one connection, accepts its log-in (result 1), sends
// the bytes and ends its side; reads whatever the site sends until it closes.
class ScriptedDvr {
 public:
  // Binding to port 0 lets the system pick a free loopback port, and getsockname then reads that
  // port back into address_ so the site can connect to it.
  ScriptedDvr() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    FUZZ_CHECK(listener_ >= 0);
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address_;
    FUZZ_CHECK(::bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) == 0);
    FUZZ_CHECK(::listen(listener_, 1) == 0);
    FUZZ_CHECK(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) == 0);
  }
  ~ScriptedDvr() { ::close(listener_); }
  const sockaddr_in& Address() const { return address_; }

  // Serves one connection on a new thread. bytes is captured as a view, so the caller's buffer
  // must outlive the thread; Run joins the thread before returning.
  std::thread Serve(std::span<const std::uint8_t> bytes) const {
    return std::thread([this, bytes] {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      FUZZ_CHECK(fd >= 0);
      // A reply header with result 1 accepts the log-in before the input bytes follow.
      const auto accepted = dvrproto::EncodeReplyHeader(1, 0, 0);
      SendAll(fd, accepted);
      SendAll(fd, bytes);
      ::shutdown(fd, SHUT_WR);
      // Drains whatever the site sends until it closes, so the site never blocks writing, and the
      // thread ends only after the site has hung up.
      char sink[4096];
      while (::recv(fd, sink, sizeof sink, 0) > 0) {
      }
      ::close(fd);
    });
  }

 private:
  static void SendAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE.
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;  // the site has gone: what it read is what counts
      bytes = bytes.subspan(std::size_t(n));
    }
  }

  int listener_;
  sockaddr_in address_{};
};

}  // namespace

FuzzSite::FuzzSite(QV_cUserDB* db, bool sixteenChannels) : QV_cUserInfo(db, 7) {
  m_strKind = sixteenChannels ? "3" : "2";
  m_strName = "Fuzz";
  m_strUserID = "admin";
  m_strPassword = "1234";
  for (int ch = 0; ch < kMaxChannel; ++ch) m_bLive[ch] = m_bSearch[ch] = 1;
}

SiteRun FuzzSite::Run(int kind, std::span<const std::uint8_t> dvrBytes) {
  // Static, so one listening socket and port serve every input of the process.
  static const ScriptedDvr dvr;
  SiteRun run;
  Bus& bus = TheBus();
  bus.run = &run;
  std::thread peer = dvr.Serve(dvrBytes);
  ConnectRequest request;
  request.kind = kind;
  request.addr = dvr.Address();
  request.userId = m_strUserID.toStdString();
  request.password = m_strPassword.toStdString();
  proc_Connect(this, request);
  // The DVR thread ends once the site has closed its socket.
  DisConnect(0);
  peer.join();
  // m_CameraInfo is copied under the same camera lock the site uses for it.
  QV_cUserDB::cs_EnterCamera();
  run.cameras = m_CameraInfo;
  QV_cUserDB::cs_LeaveCamera();
  bus.run = nullptr;
  bus.sinks.clear();
  return run;
}

// A frame's buffer starts with its descriptor. The sizes and key-frame flag reported on the frame
// must equal those parsed from its first kFrameDescSize bytes.
void CheckMatchesDescriptor(const SeenFrame& seen) {
  const QV_SGOP_HEADER& frame = *seen.frame;
  FUZZ_CHECK(frame.data != nullptr);
  const auto desc = dvrproto::ParseFrameDesc({frame.data.get(), dvrproto::kFrameDescSize});
  FUZZ_CHECK(desc.has_value());
  FUZZ_CHECK(frame.videoSize == desc->videoBytes && frame.audioSize == desc->audioBytes);
  FUZZ_CHECK(frame.IsKeyFrame() == desc->IsKeyFrame());
}

}  // namespace fuzz
