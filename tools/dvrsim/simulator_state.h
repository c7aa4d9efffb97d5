#pragma once
// What every connection of one simulated DVR shares: its fixed set-up and
// loaded streams, the journal of received lines, the log, and the settings a
// test may change while connections run (each read as a copy under a lock).
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "access_units.h"
#include "dvr_replies.h"
#include "line_journal.h"
#include "setting_dvr.h"
#include "sim_config.h"

namespace dvrsim {

struct ArmedFault {
  FaultPlan plan;
  int serial = 0;  // a new plan hits each connection once more
};

struct SearchAnswers {
  dvrproto::AvailabilityMap hourMap;
  std::uint32_t dayMask = 0;
  dvrproto::AvailabilityMap minuteMap;
};

class SimulatorState {
 public:
  // Loads every channel's stream; throws std::runtime_error when one fails.
  explicit SimulatorState(SimConfig config);

  const SimConfig& Config() const { return config_; }
  // Exactly Config().channels entries.
  const std::vector<ChannelSetup>& Channels() const { return channels_; }
  // Null for a channel without a camera.
  std::shared_ptr<const AccessUnitList> Stream(int channel) const;
  std::size_t ReportSize() const;

  // The setting port's block, records, faults and packet journal.
  SettingDvr& Setting() { return setting_; }
  const SettingDvr& Setting() const { return setting_; }

  LineJournal& Journal() { return journal_; }
  const LineJournal& Journal() const { return journal_; }
  void Log(const std::string& line) const;

  ArmedFault Fault() const;
  void SetFault(const FaultPlan& plan);
  std::array<bool, dvrproto::kMaxChannels> Ptz() const;
  void SetPtz(int channel, bool steerable);
  QV_SDVR_REPORT ReportState() const;
  void SetReportState(const QV_SDVR_REPORT& report);
  SearchAnswers Answers() const;
  void SetAnswers(const SearchAnswers& answers);

 private:
  const SimConfig config_;
  std::vector<ChannelSetup> channels_;
  std::vector<std::shared_ptr<const AccessUnitList>> streams_;
  LineJournal journal_;
  SettingDvr setting_;
  mutable std::mutex logMutex_;

  mutable std::mutex mutex_;  // guards what follows
  ArmedFault fault_;
  std::array<bool, dvrproto::kMaxChannels> ptz_{};
  QV_SDVR_REPORT report_;
  SearchAnswers answers_;
};

}  // namespace dvrsim
