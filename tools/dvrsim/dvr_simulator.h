#pragma once
// A simulated DVR on a loopback port, for tests and for trying the client by
// hand. One thread accepts connections, one thread serves each; Stop() ends
// them all and joins every thread.
//
//   dvrsim::SimConfig config;
//   config.userId = "admin"; config.password = "1234";
//   config.channel = {{.stream = "cif_ntsc.264"}};
//   dvrsim::DvrSimulator dvr(config);
//   dvr.Start();  // port 0: any free port, see Port()
//   ... connect the client to 127.0.0.1:dvr.Port() ...
//   dvr.WaitForLine(dvrsim::ConnectionKind::Live, "view -T\n");
//
// The setting port listens on Port() + 1 (SettingPort()) next to the command
// port: the DVR-setting protocol with the configuration block it builds.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dvr_replies.h"
#include "setting_dvr.h"
#include "sim_config.h"
#include "socket_io.h"

namespace dvrsim {

class Session;
class SettingSession;
class SimulatorState;

class DvrSimulator {
 public:
  // Loads the channels' streams; throws std::runtime_error for a bad set-up.
  explicit DvrSimulator(SimConfig config);
  ~DvrSimulator();
  DvrSimulator(const DvrSimulator&) = delete;
  DvrSimulator& operator=(const DvrSimulator&) = delete;

  // Listens on 127.0.0.1:port and port + 1 (0 = any free pair of ports);
  // throws std::runtime_error when the ports cannot be had.
  void Start(std::uint16_t port = 0);
  // Closes the port and every connection and joins every thread.
  void Stop();
  std::uint16_t Port() const;
  std::uint16_t SettingPort() const;

  // Closing the ports refuses new connections (existing ones go on);
  // reopening takes the same ports again. False when they cannot be had.
  bool SetListening(bool listening);

  // Settings that apply to running connections too.
  void SetFault(const FaultPlan& plan);
  void SetPtz(int channel, bool steerable);  // camera information from now on
  // Sends the record on every report connection whose records were started,
  // and keeps its masks for the scheduled records.
  void SendReport(const QV_SDVR_REPORT& report);
  void SetSearchAnswers(const dvrproto::AvailabilityMap& hourMap, std::uint32_t dayMask,
                        const dvrproto::AvailabilityMap& minuteMap);

  // Lines received ("\n" included), oldest first, of the connections of one
  // kind; a connection's log-in lines count as its kind once it has one.
  std::vector<std::string> ReceivedLines(ConnectionKind kind = ConnectionKind::Any) const;
  bool WaitForLine(ConnectionKind kind, std::string_view line,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  int AcceptedConnections() const;  // not counting reset ones
  int OpenConnections() const;       // of both ports

  // The setting port.
  int SettingConnections() const;  // accepted so far
  void SetSettingFault(const SettingFaultPlan& plan);
  void SetUploadResult(std::uint8_t result);
  // The configuration block as it is now (uploads applied).
  std::vector<std::uint8_t> SettingBlock() const;
  // Packets received on the setting port, oldest first.
  std::vector<ReceivedPacket> ReceivedPackets() const;
  // Waits until `count` packets with this opcode were received in all
  // (generous by default: a loaded sanitizer run still fits).
  bool WaitForPacket(std::uint16_t opcode, int count = 1,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  void OpenListeners(std::uint16_t port);
  // Takes `command` as the command port's listener if port + 1 is free.
  bool TryListeners(UniqueFd command, std::uint16_t port);
  void StartAcceptor();
  void StopAcceptor();
  void AcceptLoop();
  void Accept(int listener, bool setting);
  void ReapFinished();

  std::unique_ptr<SimulatorState> state_;

  std::mutex controlMutex_;  // Start, Stop and SetListening one at a time
  UniqueFd listener_;
  UniqueFd settingListener_;
  std::atomic<std::uint16_t> port_{0};
  std::thread acceptor_;
  std::atomic<bool> acceptorStop_{false};

  mutable std::mutex sessionsMutex_;
  std::vector<std::unique_ptr<Session>> sessions_;
  std::vector<std::unique_ptr<SettingSession>> settingSessions_;
};

}  // namespace dvrsim
