/*
 * Holds the setting-port state that all connections of one DVR share, each member guarded by one
 * mutex. Getters return copies, so callers never hold the lock. ApplyUpload overwrites one section
 * of the block in place. Record appends to a bounded journal and wakes WaitForPacket, which blocks
 * until enough matching packets have arrived.
 */
#include "setting_dvr.h"

#include <algorithm>

#include "config_layout.h"
#include "setting_block.h"

namespace dvrsim {

SettingDvr::SettingDvr(int channels, const SettingSetup& setup)
    : setup_(setup), block_(BuildConfigBlock(channels, setup.pal)), uploadResult_(setup.uploadResult) {}

std::vector<std::uint8_t> SettingDvr::Block() const {
  std::lock_guard lock(mutex_);
  return block_;
}

bool SettingDvr::ApplyUpload(int opcode, std::span<const std::uint8_t> section) {
  std::lock_guard lock(mutex_);
  // The layout is found from the block itself. A block with no known layout, or an opcode with no
  // section in it, refuses every upload.
  const dvrsetting::Layout* layout = dvrsetting::LayoutOfBlock(block_);
  const auto place = layout ? dvrsetting::PlaceOf(*layout, opcode) : std::nullopt;
  // An empty section (108 in the 4-channel layout) is still a section: an
  // upload of its exact size, zero bytes, is accepted.
  if (!place || place->size != section.size()) return false;
  // Only the section's own bytes are replaced; the rest of the block keeps what it held, pattern
  // bytes included.
  std::copy(section.begin(), section.end(), block_.begin() + std::ptrdiff_t(place->offset));
  return true;
}

std::uint8_t SettingDvr::UploadResult() const {
  std::lock_guard lock(mutex_);
  return uploadResult_;
}

void SettingDvr::SetUploadResult(std::uint8_t result) {
  std::lock_guard lock(mutex_);
  uploadResult_ = result;
}

SettingFaultPlan SettingDvr::Fault() const {
  std::lock_guard lock(mutex_);
  return fault_;
}

void SettingDvr::SetFault(const SettingFaultPlan& plan) {
  std::lock_guard lock(mutex_);
  fault_ = plan;
}

int SettingDvr::AddConnection() {
  std::lock_guard lock(mutex_);
  return ++connections_;
}

int SettingDvr::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void SettingDvr::Record(int connection, const QV_SPACKET_HEADER& header, std::span<const std::uint8_t> payload) {
  {
    std::lock_guard lock(mutex_);
    // Once the journal holds kMaxPackets, the oldest packet goes first, so it keeps only the last
    // 2000.
    if (packets_.size() == kMaxPackets) packets_.pop_front();
    packets_.push_back({connection, header, {payload.begin(), payload.end()}});
  }
  // Notifies after the lock is released, so woken waiters can take it at once.
  received_.notify_all();
}

std::vector<ReceivedPacket> SettingDvr::Packets() const {
  std::lock_guard lock(mutex_);
  return {packets_.begin(), packets_.end()};
}

bool SettingDvr::WaitForPacket(std::uint16_t opcode, int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Recounts the whole journal on each wake-up. Packets dropped from the front no longer count.
  // Returns false if the timeout passes with fewer than `count` matches.
  return received_.wait_for(lock, timeout, [&] {
    return std::count_if(packets_.begin(), packets_.end(),
                         [&](const ReceivedPacket& p) { return p.header.opcode == opcode; }) >= count;
  });
}

}  // namespace dvrsim
