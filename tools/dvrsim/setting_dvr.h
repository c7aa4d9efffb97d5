#pragma once
// What the setting port of one simulated DVR shares between its connections:
// the configuration block (uploads change it), the version and disk records,
// the settings a test may change while connections run, and the journal of
// every packet received. Safe to use from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "setting_packet.h"
#include "sim_config.h"

namespace dvrsim {

// One packet the DVR received on its setting port, as received (the log-in's
// payload holds the password: the journal is for tests, never printed).
struct ReceivedPacket {
  int connection = 0;
  QV_SPACKET_HEADER header;
  std::vector<std::uint8_t> payload;
};

class SettingDvr {
 public:
  SettingDvr(int channels, const SettingSetup& setup);

  const SettingSetup& Setup() const { return setup_; }
  std::vector<std::uint8_t> Block() const;
  // Applies an upload of section `opcode` (100-125); false when its size is
  // not that section's.
  bool ApplyUpload(int opcode, std::span<const std::uint8_t> section);

  std::uint8_t UploadResult() const;
  void SetUploadResult(std::uint8_t result);
  SettingFaultPlan Fault() const;
  void SetFault(const SettingFaultPlan& plan);

  int AddConnection();
  int Connections() const;
  void Record(int connection, const QV_SPACKET_HEADER& header, std::span<const std::uint8_t> payload);
  std::vector<ReceivedPacket> Packets() const;
  // Waits until `count` packets with this opcode were received in all.
  bool WaitForPacket(std::uint16_t opcode, int count, std::chrono::milliseconds timeout) const;

 private:
  // A simulator left running by hand must not grow without end.
  static constexpr std::size_t kMaxPackets = 2000;

  const SettingSetup setup_;
  mutable std::mutex mutex_;  // guards what follows
  mutable std::condition_variable received_;
  std::vector<std::uint8_t> block_;
  std::uint8_t uploadResult_;
  SettingFaultPlan fault_;
  int connections_ = 0;
  std::deque<ReceivedPacket> packets_;
};

}  // namespace dvrsim
