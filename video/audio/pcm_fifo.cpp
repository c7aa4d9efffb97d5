#include "audio/pcm_fifo.h"

#include <algorithm>
#include <cstring>

namespace {
std::size_t WholeFrames(std::size_t bytes, std::size_t frame) { return bytes - bytes % frame; }
}  // namespace

PcmFifo::PcmFifo(std::size_t capacityBytes, std::size_t reserveBytes, std::size_t frameBytes)
    : frameBytes_(std::max<std::size_t>(frameBytes, 1)),
      buffer_(std::max(WholeFrames(capacityBytes, frameBytes_), frameBytes_)),
      reserve_(std::min(WholeFrames(reserveBytes, frameBytes_), buffer_.size())) {}

void PcmFifo::Write(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0) return;
  std::lock_guard lock(lock_);
  const std::size_t capacity = buffer_.size();
  if (size > capacity) {  // only the newest part can stay
    dropped_ += level_ + (size - capacity);
    data += size - capacity;
    size = capacity;
    head_ = 0;
    level_ = 0;
  }
  if (level_ + size > capacity) {
    const std::size_t drop = WholeFrames(level_ + size - capacity + frameBytes_ - 1, frameBytes_);
    const std::size_t dropped = std::min(drop, level_);
    head_ = (head_ + dropped) % capacity;
    level_ -= dropped;
    dropped_ += dropped;
  }
  std::size_t tail = (head_ + level_) % capacity;
  const std::size_t first = std::min(size, capacity - tail);
  std::memcpy(buffer_.data() + tail, data, first);
  std::memcpy(buffer_.data(), data + first, size - first);
  level_ += size;
}

void PcmFifo::CopyOut(std::uint8_t* dst, std::size_t size) {
  const std::size_t capacity = buffer_.size();
  const std::size_t first = std::min(size, capacity - head_);
  std::memcpy(dst, buffer_.data() + head_, first);
  std::memcpy(dst + first, buffer_.data(), size - first);
  head_ = (head_ + size) % capacity;
  level_ -= size;
}

std::size_t PcmFifo::Read(std::uint8_t* dst, std::size_t size) {
  if (!dst || size == 0) return 0;
  std::size_t sound = 0;
  {
    std::lock_guard lock(lock_);
    if (waitingForReserve_ && level_ >= std::max(reserve_, std::size_t(1))) waitingForReserve_ = false;
    if (!waitingForReserve_) {
      sound = std::min(size, level_);
      if (sound < size) {
        sound = WholeFrames(sound, frameBytes_);
        ++underruns_;
        waitingForReserve_ = true;
      }
      CopyOut(dst, sound);
    }
  }
  std::memset(dst + sound, 0, size - sound);
  return sound;
}

void PcmFifo::Clear() {
  std::lock_guard lock(lock_);
  head_ = 0;
  level_ = 0;
  waitingForReserve_ = true;
}

std::size_t PcmFifo::Level() const {
  std::lock_guard lock(lock_);
  return level_;
}

std::uint64_t PcmFifo::DroppedBytes() const {
  std::lock_guard lock(lock_);
  return dropped_;
}

std::uint64_t PcmFifo::Underruns() const {
  std::lock_guard lock(lock_);
  return underruns_;
}
