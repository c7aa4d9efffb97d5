#pragma once
// One connection to the setting port of the simulated DVR, served by its own
// thread: the log-in packet, then requests for the configuration block, the
// version and the disk records, and section uploads, each acknowledged. Every
// packet received goes into the setting journal; replies go through the
// setting fault plan.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>

#include "setting_dvr.h"
#include "setting_reply_reader.h"
#include "simulator_state.h"
#include "socket_io.h"

namespace dvrsim {

class SettingSession {
 public:
  SettingSession(UniqueFd socket, SimulatorState& state);
  ~SettingSession();  // shuts the socket down and joins the thread
  SettingSession(const SettingSession&) = delete;
  SettingSession& operator=(const SettingSession&) = delete;

  void Start();
  // Ends the connection from any thread: the thread's reads and sends fail.
  void Shutdown();
  void Join();
  bool Finished() const { return finished_; }

 private:
  void Run();
  // Each returns false when the connection is to end.
  bool Handle(const dvrsetting::SettingPacket& packet);
  bool HandleLogin(std::span<const std::uint8_t> payload);
  bool HandleUpload(std::uint16_t opcode, std::span<const std::uint8_t> section);
  bool Reply(std::uint16_t opcode, std::uint8_t result, std::span<const std::uint8_t> payload);
  bool SendFaulty(SettingFault fault, QV_SPACKET_HEADER header, std::span<const std::uint8_t> payload);
  bool SendRaw(std::span<const std::uint8_t> bytes);
  void Log(const std::string& text) const;

  SimulatorState& state_;
  SettingDvr& dvr_;
  UniqueFd socket_;
  const int id_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  bool loggedIn_ = false;  // used by the connection's thread only
  bool stalled_ = false;   // a reply was cut short: nothing more is sent (the thread's only)
};

}  // namespace dvrsim
