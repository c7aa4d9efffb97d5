/*
 * Holds what every connection of one simulated DVR shares. The checked configuration and the
 * camera streams are fixed at construction; the setting-port state is kept separately. The values
 * a test may change, such as the fault plan, steerable flags, report record and search answers,
 * are each read and written under one mutex and returned by copy. Log passes whole lines to the
 * configured callback one at a time.
 */
#include "simulator_state.h"

#include <stdexcept>

#include "dvr_frames.h"

namespace dvrsim {
namespace {

// Throws std::runtime_error before any member keeps the configuration. Channels must be 1 to 16,
// rate codes 0 to 15 and resolution indexes 0 to 7.
SimConfig Checked(SimConfig config) {
  if (config.channels < 1 || config.channels > dvrproto::kMaxChannels)
    throw std::runtime_error("a DVR has 1 to 16 channels, not " + std::to_string(config.channels));
  // The size must exceed the live header; the message gives the range as 9 to 65535.
  if (config.livePacketSize <= dvrproto::kLiveHeaderSize || config.livePacketSize > dvrproto::kMaxLivePacket)
    throw std::runtime_error("live packet size must be 9 to 65535 bytes");
  for (const ChannelSetup& setup : config.channel) {
    if (setup.rateCode < 0 || setup.rateCode > 15) throw std::runtime_error("rate codes are 0 to 15");
    if (setup.resolution < 0 || setup.resolution > 7) throw std::runtime_error("resolution indexes are 0 to 7");
  }
  return config;
}

}  // namespace

SimulatorState::SimulatorState(SimConfig config)
    : config_(Checked(std::move(config))), setting_(config_.channels, config_.setting) {
  channels_ = config_.channel;
  // Missing channels get a default setup with an empty stream, which means no camera. Setups
  // beyond the channel count are dropped.
  channels_.resize(std::size_t(config_.channels));
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    // Each stream file is loaded once here; a channel with no stream keeps a null entry, as
    // Stream() returns for an index out of range.
    streams_.push_back(channels_[i].stream.empty() ? nullptr : LoadAccessUnits(channels_[i].stream));
    ptz_[i] = channels_[i].ptz;
  }
  answers_ = {config_.hourMap, config_.dayMask, config_.minuteMap};
}

std::shared_ptr<const AccessUnitList> SimulatorState::Stream(int channel) const {
  if (channel < 0 || channel >= int(streams_.size())) return nullptr;
  return streams_[std::size_t(channel)];
}

std::size_t SimulatorState::ReportSize() const {
  // 152-byte records are used only at exactly 16 channels; any other count uses the shorter
  // record.
  return config_.channels == dvrproto::kMaxChannels ? dvrproto::kReportSize16 : dvrproto::kReportSize;
}

void SimulatorState::Log(const std::string& line) const {
  if (!config_.log) return;
  std::lock_guard lock(logMutex_);  // whole lines, never interleaved
  config_.log(line);
}

ArmedFault SimulatorState::Fault() const {
  std::lock_guard lock(mutex_);
  return fault_;
}

void SimulatorState::SetFault(const FaultPlan& plan) {
  std::lock_guard lock(mutex_);
  // The serial grows on every call, even for an identical plan, so a connection can tell a newly
  // set plan from the one it last showed.
  fault_ = {plan, fault_.serial + 1};
}

std::array<bool, dvrproto::kMaxChannels> SimulatorState::Ptz() const {
  std::lock_guard lock(mutex_);
  return ptz_;
}

void SimulatorState::SetPtz(int channel, bool steerable) {
  std::lock_guard lock(mutex_);
  // A channel outside 0 to 15 is ignored without any error.
  if (channel >= 0 && channel < dvrproto::kMaxChannels) ptz_[std::size_t(channel)] = steerable;
}

QV_SDVR_REPORT SimulatorState::ReportState() const {
  std::lock_guard lock(mutex_);
  return report_;
}

void SimulatorState::SetReportState(const QV_SDVR_REPORT& report) {
  std::lock_guard lock(mutex_);
  report_ = report;
}

SearchAnswers SimulatorState::Answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

void SimulatorState::SetAnswers(const SearchAnswers& answers) {
  std::lock_guard lock(mutex_);
  answers_ = answers;
}

}  // namespace dvrsim
