#include "dvr_simulator.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "session.h"
#include "simulator_state.h"

namespace dvrsim {
namespace {

// How often the acceptor looks at its stop flag and reaps ended connections.
constexpr int kAcceptPollMillis = 50;

}  // namespace

DvrSimulator::DvrSimulator(SimConfig config) : state_(std::make_unique<SimulatorState>(std::move(config))) {}

DvrSimulator::~DvrSimulator() { Stop(); }

void DvrSimulator::Start(std::uint16_t port) {
  std::lock_guard control(controlMutex_);
  if (listener_.Valid()) return;
  listener_ = ListenOnLoopback(port);
  port_ = LocalPort(listener_.Get());
  state_->Log("listening on 127.0.0.1:" + std::to_string(port_));
  StartAcceptor();
}

void DvrSimulator::Stop() {
  std::lock_guard control(controlMutex_);
  StopAcceptor();
  listener_.Reset();
  std::vector<std::unique_ptr<Session>> ending;
  {
    std::lock_guard lock(sessionsMutex_);
    ending.swap(sessions_);
  }
  // Wake every connection first, so they end side by side.
  for (auto& session : ending) session->Shutdown();
  for (auto& session : ending) session->Join();
}

std::uint16_t DvrSimulator::Port() const { return port_; }

bool DvrSimulator::SetListening(bool listening) {
  std::lock_guard control(controlMutex_);
  if (!listening) {
    StopAcceptor();
    listener_.Reset();
    state_->Log("port closed: connections are refused");
    return true;
  }
  if (listener_.Valid()) return true;
  try {
    listener_ = ListenOnLoopback(port_);
  } catch (const std::exception& error) {
    state_->Log(error.what());
    return false;
  }
  state_->Log("port open again on 127.0.0.1:" + std::to_string(port_));
  StartAcceptor();
  return true;
}

void DvrSimulator::StartAcceptor() {
  acceptorStop_ = false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

void DvrSimulator::StopAcceptor() {
  acceptorStop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
}

void DvrSimulator::AcceptLoop() {
  while (!acceptorStop_) {
    pollfd watch{listener_.Get(), POLLIN, 0};
    const int ready = ::poll(&watch, 1, kAcceptPollMillis);
    ReapFinished();
    if (ready <= 0) continue;
    UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.Valid()) continue;
    if (state_->Fault().plan.mode == FaultMode::ResetConnections) {
      state_->Log("fault: connection from " + PeerName(client.Get()) + " reset");
      CloseWithReset(std::move(client));
      continue;
    }
    auto session = std::make_unique<Session>(std::move(client), *state_);
    session->Start();
    std::lock_guard lock(sessionsMutex_);
    sessions_.push_back(std::move(session));
  }
}

void DvrSimulator::ReapFinished() {
  std::vector<std::unique_ptr<Session>> ended;
  {
    std::lock_guard lock(sessionsMutex_);
    auto firstEnded = std::stable_partition(sessions_.begin(), sessions_.end(),
                                            [](const auto& session) { return !session->Finished(); });
    std::move(firstEnded, sessions_.end(), std::back_inserter(ended));
    sessions_.erase(firstEnded, sessions_.end());
  }
  // Their threads have returned; joining them here is immediate.
}

void DvrSimulator::SetFault(const FaultPlan& plan) { state_->SetFault(plan); }

void DvrSimulator::SetPtz(int channel, bool steerable) { state_->SetPtz(channel, steerable); }

void DvrSimulator::SendReport(const QV_SDVR_REPORT& report) {
  state_->SetReportState(report);
  std::lock_guard lock(sessionsMutex_);
  for (auto& session : sessions_) session->QueueReport(report);
}

void DvrSimulator::SetSearchAnswers(const dvrproto::AvailabilityMap& hourMap, std::uint32_t dayMask,
                                    const dvrproto::AvailabilityMap& minuteMap) {
  state_->SetAnswers({hourMap, dayMask, minuteMap});
}

std::vector<std::string> DvrSimulator::ReceivedLines(ConnectionKind kind) const {
  return state_->Journal().Lines(kind);
}

bool DvrSimulator::WaitForLine(ConnectionKind kind, std::string_view line, std::chrono::milliseconds timeout) const {
  return state_->Journal().WaitForLine(kind, line, timeout);
}

int DvrSimulator::AcceptedConnections() const { return state_->Journal().Connections(); }

int DvrSimulator::OpenConnections() const {
  std::lock_guard lock(sessionsMutex_);
  return int(std::count_if(sessions_.begin(), sessions_.end(), [](const auto& s) { return !s->Finished(); }));
}

}  // namespace dvrsim
