/*
 * Serves one accepted connection on its own thread. Run greets the client, then loops. Each round,
 * poll waits for input or for the next due frame or report, ReadLines cuts input into lines for
 * HandleLine, and SendDueWork sends queued and periodic reports and due live frames. Every
 * outgoing item passes through SendItem, which can swap one item for an armed fault. Every write
 * goes through SendRaw, which marks the session closed on the first failed send. queueMutex_
 * guards the report queue that QueueReport fills and SendDueWork empties.
 */
#include "session.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "dvr_frames.h"
#include "reply_records.h"

namespace dvrsim {
namespace {

// Longest wait before the thread looks at queued reports again.
constexpr auto kMaxIdle = std::chrono::milliseconds(10);
// A line longer than this is no command; its bytes are dropped.
constexpr std::size_t kMaxLine = 4096;
// Once this many reports wait, QueueReport drops the oldest.
constexpr std::size_t kMaxQueuedReports = 256;
constexpr std::size_t kGarbageBytes = 512;

// Faults that hit a connection as it is accepted, not one of its items.
bool HitsNewConnections(FaultMode mode) {
  return mode == FaultMode::ResetConnections || mode == FaultMode::SilentGreeting || mode == FaultMode::HalfGreeting;
}

}  // namespace

// The journal's connection number serves as the log tag and seeds the noise generator, so each
// connection's garbage differs but is the same from run to run.
Session::Session(UniqueFd socket, SimulatorState& state)
    : state_(state),
      socket_(std::move(socket)),
      id_(state.Journal().AddConnection()),
      login_(state.Config().login, state.Config().userId, state.Config().password),
      live_(state),
      playback_(state),
      noise_(0x9E3779B9u ^ std::uint32_t(id_)) {}

// Shutdown comes before Join, so the thread's poll or recv sees the socket end and Run can leave
// its loop.
Session::~Session() {
  Shutdown();
  Join();
}

// The thread uses this object, so the session must outlive it; the destructor joins.
void Session::Start() { thread_ = std::thread([this] { Run(); }); }

void Session::Shutdown() { ShutdownBoth(socket_.Get()); }

void Session::Join() {
  if (thread_.joinable()) thread_.join();
}

void Session::QueueReport(const QV_SDVR_REPORT& report) {
  std::lock_guard lock(queueMutex_);
  if (queuedReports_.size() == kMaxQueuedReports) queuedReports_.pop_front();
  queuedReports_.push_back(report);
}

void Session::Log(const std::string& text) const {
  state_.Log("[conn " + std::to_string(id_) + " " + std::string(KindName(kind_)) + "] " + text);
}

void Session::Run() {
  Log("connected from " + PeerName(socket_.Get()));
  Greet();
  while (open_) {
    pollfd watch{socket_.Get(), POLLIN, 0};
    // The timeout is the time to the next due work, at most kMaxIdle, so queued reports wait about
    // 10 ms at most.
    const int ready = ::poll(&watch, 1, MillisUntilWork(Clock::now()));
    // An interrupted poll just starts another round; any other error ends the session.
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && !ReadLines()) break;
    // Due work is sent after every wakeup, whether input, timeout or a signal caused it.
    SendDueWork(Clock::now());
  }
  RecordLeftLines();
  Log("closed");
  // Set last, after the journal and the log hold everything this connection will add.
  finished_ = true;
}

void Session::Greet() {
  const FaultMode fault = state_.Fault().plan.mode;
  const Bytes greeting = login_.Greeting();
  // Without a greeting fault, the header goes out whole and log-in proceeds normally.
  if (fault != FaultMode::SilentGreeting && fault != FaultMode::HalfGreeting) {
    SendRaw(greeting);
    Log(login_.Accepted() ? "accepted without log-in" : "asked for the log-in");
    return;
  }
  // HalfGreeting sends the first half (10 bytes of a 21-byte header); SilentGreeting sends none.
  // Afterwards lines are still read and journaled but never answered.
  const std::size_t sent = fault == FaultMode::HalfGreeting ? greeting.size() / 2 : 0;
  SendRaw(std::span(greeting).first(sent));
  Log("fault: greeting cut after " + std::to_string(sent) + " bytes; mute from now on");
  mute_ = true;
}

void Session::RecordLeftLines() {
  // A client that ends a connection sends its stop command and closes at
  // once. When a send of ours failed first, that line is still in the socket:
  // it is recorded (nothing can answer it any more).
  char buffer[4096];
  ssize_t got;
  // MSG_DONTWAIT takes only what is already buffered, so a closing session never blocks here.
  while ((got = ::recv(socket_.Get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
    partialLine_.append(buffer, std::size_t(got));
  // A trailing fragment without a line end is left out of the journal.
  for (std::size_t end; (end = partialLine_.find('\n')) != std::string::npos;) {
    state_.Journal().AddLine(id_, partialLine_.substr(0, end + 1));
    partialLine_.erase(0, end + 1);
  }
}

bool Session::ReadLines() {
  char buffer[4096];
  const ssize_t got = ::recv(socket_.Get(), buffer, sizeof buffer, 0);
  // A signal-cut read waits for the next poll. Zero means the peer closed, and a negative value
  // means an error; both end the session.
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) return false;
  partialLine_.append(buffer, std::size_t(got));
  std::size_t end;
  // Testing open_ stops line handling once a line has closed the session, for example through a
  // CloseMidFrame fault.
  while (open_ && (end = partialLine_.find('\n')) != std::string::npos) {
    const std::string line = partialLine_.substr(0, end);
    partialLine_.erase(0, end + 1);
    HandleLine(line);
  }
  // Only the fragment left after all complete lines counts, so many short lines in one read are
  // never dropped.
  if (partialLine_.size() > kMaxLine) {
    Log("dropped " + std::to_string(partialLine_.size()) + " bytes without a line end");
    partialLine_.clear();
  }
  return open_;
}

void Session::HandleLine(const std::string& line) {
  // Every line is journaled first, including keep-alives, muted lines and lines sent before
  // log-in.
  state_.Journal().AddLine(id_, line + "\n");
  const ReceivedCommand command = ParseCommand(line);
  if (command.type == CommandType::KeepAlive) {
    Log(line);
    return;
  }
  if (mute_) {
    Log("mute, not answered: " + PrintableLine(line));
    return;
  }
  // Until log-in is accepted, only log-in lines are answered, each with a new header from
  // LoginExchange.
  if (!login_.Accepted()) {
    if (command.type != CommandType::Login) {
      Log("before log-in, ignored: " + PrintableLine(line));
      return;
    }
    SendRaw(login_.Answer(command));
    Log(PrintableLine(line) + (login_.Accepted() ? ": accepted" : ": refused"));
    return;
  }
  const ConnectionKind kind = KindOf(command.type);
  // The first command that names a kind fixes it for the connection; later commands of another
  // kind do not change it.
  if (kind != ConnectionKind::Unknown && kind_ == ConnectionKind::Unknown) {
    kind_ = kind;
    state_.Journal().SetKind(id_, kind);
  }
  Log(command.type == CommandType::Unknown ? "unknown command: " + PrintableLine(line) : PrintableLine(line));
  HandleCommand(command);
}

void Session::HandleCommand(const ReceivedCommand& command) {
  switch (command.type) {
    case CommandType::CameraInfo:
      SendItem(Reply(kResultReply, 0, CameraInfoPayload(state_.Ptz())), ItemShape::Reply);
      break;
    case CommandType::ReportStart:
      // With nextReport_ set to now, the first periodic report goes out in this round's
      // SendDueWork.
      reporting_ = true;
      nextReport_ = Clock::now();
      break;
    case CommandType::ReportStop:
      reporting_ = false;
      break;
    case CommandType::LiveStart: {
      // The LiveStart shape has exactly one number, so numbers[0] always exists.
      const int channels = live_.Start(command.numbers[0], Clock::now());
      Log("live: " + std::to_string(channels) + " channel(s) streaming");
      break;
    }
    case CommandType::LiveStop:
      live_.Stop();
      break;
    default:
      // Each reply from the playback server is sent as its own item, so faults count them one by
      // one.
      if (KindOf(command.type) == ConnectionKind::Search)
        for (const Bytes& reply : playback_.Handle(command)) SendItem(reply, ItemShape::Reply);
      break;
  }
}

int Session::MillisUntilWork(Clock::time_point now) const {
  Clock::time_point wake = now + kMaxIdle;
  if (const auto due = live_.NextDue()) wake = std::min(wake, *due);
  if (reporting_ && state_.Config().reportPeriod.count() > 0) wake = std::min(wake, nextReport_);
  // Rounding up means poll never wakes just before a due time: a frame due in 2.3 ms gives 3, and
  // a past due time gives 0.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
  return int(std::max<std::int64_t>(wait, 0));
}

void Session::SendDueWork(Clock::time_point now) {
  // Swapping keeps the lock short; reports queued while reporting is off are taken here and
  // dropped.
  std::deque<QV_SDVR_REPORT> queued;
  {
    std::lock_guard lock(queueMutex_);
    queued.swap(queuedReports_);
  }
  if (reporting_) {
    for (const QV_SDVR_REPORT& report : queued) SendReportRecord(report);
    const auto period = state_.Config().reportPeriod;
    if (period.count() > 0 && now >= nextReport_) {
      QV_SDVR_REPORT report = state_.ReportState();
      // A periodic report is the shared report state, with both times stamped with the current
      // wall-clock seconds.
      report.eventTime = report.playbackTime = std::int32_t(std::time(nullptr));
      SendReportRecord(report);
      // The next report is one period from now, not from the old due time, so late rounds do not
      // bunch reports together.
      nextReport_ = now + period;
    }
  }
  for (const auto& frame : live_.TakeDue(now)) SendItem(frame, ItemShape::LiveFrame);
}

void Session::SendReportRecord(const QV_SDVR_REPORT& report) {
  SendItem(ReportRecord(report, state_.ReportSize()), ItemShape::ReportRecord);
}

void Session::SendItem(std::span<const std::uint8_t> item, ItemShape shape) {
  // A stalled session still reads and journals lines, but all its output is dropped.
  if (!open_ || stalled_) return;
  const ArmedFault fault = state_.Fault();
  const FaultPlan& plan = fault.plan;
  // A fault hits only once per arming, because faultServed_ keeps the serial already served. It
  // needs the target kind (or Any) and afterItems items sent first: afterItems 3 lets items 0 to 2
  // through and hits the fourth.
  const bool hits = plan.mode != FaultMode::None && !HitsNewConnections(plan.mode) &&
                    fault.serial != faultServed_ && (plan.target == ConnectionKind::Any || plan.target == kind_) &&
                    itemsSent_ >= plan.afterItems;
  // The counter advances for faulted items too.
  ++itemsSent_;
  if (!hits) {
    SendRaw(item);
    return;
  }
  faultServed_ = fault.serial;
  ApplyFault(plan.mode, item, shape);
}

void Session::ApplyFault(FaultMode mode, std::span<const std::uint8_t> item, ItemShape shape) {
  switch (mode) {
    case FaultMode::CloseMidFrame:
      Log("fault: closing after " + std::to_string(item.size() / 2) + " of " + std::to_string(item.size()) + " bytes");
      // Half the item goes out, at least one byte, then the socket is shut and the loop ends.
      SendRaw(item.first(std::max<std::size_t>(item.size() / 2, 1)));
      Shutdown();
      open_ = false;
      break;
    case FaultMode::Stall:
      Log("fault: stalled");
      // Stays stalled until the session ends.
      stalled_ = true;
      break;
    case FaultMode::OversizeLength:
      if (shape == ItemShape::Reply) {
        // A reply length past what any reply may carry.
        Log("fault: reply header with an oversize length");
        // A bare header goes out in place of the item, with no payload after it.
        SendRaw(dvrproto::EncodeReplyHeader(kResultReply, dvrproto::kMaxReplyPayload + 1, 0));
      } else if (shape == ItemShape::LiveFrame) {
        // A full-size packet whose frame announces only its descriptor: the
        // packet is longer than its frame.
        Log("fault: live packet longer than its frame");
        // The rest of the packet after the descriptor stays zero.
        std::vector<std::uint8_t> packet(dvrproto::kMaxLivePacket, 0);
        const auto header = dvrproto::EncodeLiveHeader(std::uint16_t(dvrproto::kMaxLivePacket));
        QV_SFRAME_DESC tiny;
        tiny.videoBytes = dvrproto::kFrameDescSize;
        const auto desc = dvrproto::EncodeFrameDesc(tiny);
        std::copy(header.begin(), header.end(), packet.begin());
        std::copy(desc.begin(), desc.end(), packet.begin() + dvrproto::kLiveHeaderSize);
        SendRaw(packet);
      } else {
        Log("fault: a report record has no length; sent as it is");
        SendRaw(item);
      }
      break;
    case FaultMode::Garbage: {
      Log("fault: " + std::to_string(kGarbageBytes) + " bytes of garbage");
      std::vector<std::uint8_t> garbage(kGarbageBytes);
      for (auto& byte : garbage) {  // xorshift: the same noise on every run
        // noise_ keeps its value between faults, so a second garbage burst continues the sequence
        // instead of repeating it.
        noise_ ^= noise_ << 13;
        noise_ ^= noise_ >> 17;
        noise_ ^= noise_ << 5;
        byte = std::uint8_t(noise_);
      }
      SendRaw(garbage);
      break;
    }
    case FaultMode::Trickle: {
      const auto gap = state_.Fault().plan.trickleGap;
      Log("fault: " + std::to_string(item.size()) + " bytes trickled, one per " + std::to_string(gap.count()) + " ms");
      // A failed trickle ends the session, just as a failed send does.
      if (!SendTrickled(socket_.Get(), item, gap)) open_ = false;
      break;
    }
    case FaultMode::None:
    case FaultMode::ResetConnections:
    case FaultMode::SilentGreeting:
    case FaultMode::HalfGreeting:
      // SendItem never brings connection-level faults here, because hits excludes them; the item
      // goes out unchanged.
      SendRaw(item);
      break;
  }
}

bool Session::SendRaw(std::span<const std::uint8_t> bytes) {
  // After the first failure, every later send does nothing and returns false.
  if (!open_) return false;
  if (!SendAll(socket_.Get(), bytes)) open_ = false;
  return open_;
}

}  // namespace dvrsim
