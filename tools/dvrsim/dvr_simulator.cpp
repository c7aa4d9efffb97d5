#include "dvr_simulator.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "session.h"
#include "setting_session.h"
#include "simulator_state.h"

namespace dvrsim {
namespace {

// How often the acceptor looks at its stop flag and reaps ended connections.
constexpr int kAcceptPollMillis = 50;
// Tries to find a free pair of neighbouring ports.
constexpr int kPortPairTries = 64;
// The lowest port handed out; below it lie the well-known services.
constexpr int kLowestPort = 10000;

// The first port the kernel hands out to outgoing connections and bind(0).
// A port below it is never taken behind our back: a simulator stopped and
// started again on its port would otherwise find it held by some other
// connection's local end, or by a client that connected to itself while
// the port was closed.
int FirstEphemeralPort() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int first = 0;
  return range >> first ? first : 0;
}

// Moves the ended connections of `list` to `ended`.
template <typename Connection>
void MoveEnded(std::vector<std::unique_ptr<Connection>>& list, std::vector<std::unique_ptr<Connection>>& ended) {
  auto firstEnded = std::stable_partition(list.begin(), list.end(), [](const auto& c) { return !c->Finished(); });
  std::move(firstEnded, list.end(), std::back_inserter(ended));
  list.erase(firstEnded, list.end());
}

template <typename Connection>
void EndAll(std::vector<std::unique_ptr<Connection>>& list) {
  for (auto& connection : list) connection->Shutdown();  // wake every one first, so they end side by side
  for (auto& connection : list) connection->Join();
}

}  // namespace

DvrSimulator::DvrSimulator(SimConfig config) : state_(std::make_unique<SimulatorState>(std::move(config))) {}

DvrSimulator::~DvrSimulator() { Stop(); }

void DvrSimulator::Start(std::uint16_t port) {
  std::lock_guard control(controlMutex_);
  if (listener_.Valid()) return;
  OpenListeners(port);
  state_->Log("listening on 127.0.0.1:" + std::to_string(port_) + ", setting port " + std::to_string(port_ + 1));
  StartAcceptor();
}

void DvrSimulator::OpenListeners(std::uint16_t port) {
  if (port != 0) {
    if (port == 65535) throw std::runtime_error("the setting port (port + 1) needs a port below 65535");
    UniqueFd command = ListenOnLoopback(port);
    settingListener_ = ListenOnLoopback(std::uint16_t(port + 1));
    listener_ = std::move(command);
    port_ = port;
    return;
  }
  const int below = FirstEphemeralPort();
  const bool roomBelow = below - 2 > kLowestPort;  // else take what the kernel gives
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(kLowestPort, std::max(kLowestPort, below - 2));
  for (int attempt = 0; attempt < kPortPairTries; ++attempt) {
    UniqueFd command;
    try {
      command = ListenOnLoopback(roomBelow ? std::uint16_t(pick(random)) : 0);
    } catch (const std::runtime_error&) {
      continue;  // taken: try another
    }
    const std::uint16_t found = LocalPort(command.Get());
    if (found != 0 && found != 65535 && TryListeners(std::move(command), found)) return;
  }
  throw std::runtime_error("no free pair of neighbouring ports for the command and setting ports");
}

bool DvrSimulator::TryListeners(UniqueFd command, std::uint16_t port) {
  try {
    settingListener_ = ListenOnLoopback(std::uint16_t(port + 1));
  } catch (const std::runtime_error&) {
    return false;  // the neighbour is taken
  }
  listener_ = std::move(command);
  port_ = port;
  return true;
}

void DvrSimulator::Stop() {
  std::lock_guard control(controlMutex_);
  StopAcceptor();
  listener_.Reset();
  settingListener_.Reset();
  std::vector<std::unique_ptr<Session>> ending;
  std::vector<std::unique_ptr<SettingSession>> endingSetting;
  {
    std::lock_guard lock(sessionsMutex_);
    ending.swap(sessions_);
    endingSetting.swap(settingSessions_);
  }
  EndAll(ending);
  EndAll(endingSetting);
}

std::uint16_t DvrSimulator::Port() const { return port_; }

std::uint16_t DvrSimulator::SettingPort() const { return port_ == 0 ? 0 : std::uint16_t(port_ + 1); }

bool DvrSimulator::SetListening(bool listening) {
  std::lock_guard control(controlMutex_);
  if (!listening) {
    StopAcceptor();
    listener_.Reset();
    settingListener_.Reset();
    state_->Log("ports closed: connections are refused");
    return true;
  }
  if (listener_.Valid()) return true;
  try {
    OpenListeners(port_);
  } catch (const std::exception& error) {
    state_->Log(error.what());
    return false;
  }
  state_->Log("ports open again on 127.0.0.1:" + std::to_string(port_) + " and " + std::to_string(port_ + 1));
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
    pollfd watch[2] = {{listener_.Get(), POLLIN, 0}, {settingListener_.Get(), POLLIN, 0}};
    const int ready = ::poll(watch, 2, kAcceptPollMillis);
    ReapFinished();
    if (ready <= 0) continue;
    if (watch[0].revents & POLLIN) Accept(listener_.Get(), false);
    if (watch[1].revents & POLLIN) Accept(settingListener_.Get(), true);
  }
}

void DvrSimulator::Accept(int listener, bool setting) {
  UniqueFd client(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  if (!client.Valid()) return;
  if (state_->Fault().plan.mode == FaultMode::ResetConnections) {
    state_->Log("fault: connection from " + PeerName(client.Get()) + " reset");
    CloseWithReset(std::move(client));
    return;
  }
  if (setting) {
    auto session = std::make_unique<SettingSession>(std::move(client), *state_);
    session->Start();
    std::lock_guard lock(sessionsMutex_);
    settingSessions_.push_back(std::move(session));
    return;
  }
  // Listed before it starts: a report sent once its connection has asked for
  // records must reach it, however late this thread is scheduled.
  std::lock_guard lock(sessionsMutex_);
  sessions_.push_back(std::make_unique<Session>(std::move(client), *state_));
  sessions_.back()->Start();
}

void DvrSimulator::ReapFinished() {
  std::vector<std::unique_ptr<Session>> ended;
  std::vector<std::unique_ptr<SettingSession>> endedSetting;
  {
    std::lock_guard lock(sessionsMutex_);
    MoveEnded(sessions_, ended);
    MoveEnded(settingSessions_, endedSetting);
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
  auto open = [](const auto& list) {
    return int(std::count_if(list.begin(), list.end(), [](const auto& s) { return !s->Finished(); }));
  };
  return open(sessions_) + open(settingSessions_);
}

int DvrSimulator::SettingConnections() const { return state_->Setting().Connections(); }

void DvrSimulator::SetSettingFault(const SettingFaultPlan& plan) { state_->Setting().SetFault(plan); }

void DvrSimulator::SetUploadResult(std::uint8_t result) { state_->Setting().SetUploadResult(result); }

std::vector<std::uint8_t> DvrSimulator::SettingBlock() const { return state_->Setting().Block(); }

std::vector<ReceivedPacket> DvrSimulator::ReceivedPackets() const { return state_->Setting().Packets(); }

bool DvrSimulator::WaitForPacket(std::uint16_t opcode, int count, std::chrono::milliseconds timeout) const {
  return state_->Setting().WaitForPacket(opcode, count, timeout);
}

}  // namespace dvrsim
