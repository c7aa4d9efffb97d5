#include "audio/pcm_fifo.h"

#include <algorithm>
#include <cstring>

namespace {
std::size_t WholeFrames(std::size_t bytes, std::size_t frame) { return bytes - bytes % frame; }
}  // namespace

PcmFifo::PcmFifo(std::size_t capacityBytes, std::size_t frameBytes)
    : frameBytes_(std::max<std::size_t>(frameBytes, 1)),
      buffer_(std::max(WholeFrames(capacityBytes, frameBytes_), frameBytes_)) {}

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

std::size_t PcmFifo::ReserveSilenceLeft() const {
  if (!waitingForReserve_ || level_ >= reserve_ || silenceWaited_ >= reserve_) return 0;
  return reserve_ - silenceWaited_;
}

std::size_t PcmFifo::Read(std::uint8_t* dst, std::size_t size) {
  if (!dst || size == 0) return 0;
  std::size_t silence = 0;  // leading silence, owed to the reserve
  std::size_t sound = 0;
  {
    std::lock_guard lock(lock_);
    if (open_) {
      silence = std::min(size, ReserveSilenceLeft());
      silenceWaited_ += silence;
      if (ReserveSilenceLeft() == 0) {
        const bool wasSounding = !waitingForReserve_;
        waitingForReserve_ = false;
        const std::size_t wanted = size - silence;
        sound = std::min(wanted, level_);
        if (sound < wanted) {
          sound = WholeFrames(sound, frameBytes_);
          // Dry: what was already playing counts as an underrun; either way
          // the reserve is built up again, its silence starting now.
          if (wasSounding || sound > 0) ++underruns_;
          waitingForReserve_ = true;
          silenceWaited_ = wanted - sound;
        }
        CopyOut(dst + silence, sound);
      }
    }
  }
  std::memset(dst, 0, silence);
  std::memset(dst + silence + sound, 0, size - silence - sound);
  return sound;
}

void PcmFifo::Clear() {
  std::lock_guard lock(lock_);
  head_ = 0;
  level_ = 0;
  open_ = false;
}

void PcmFifo::Open(std::size_t reserveBytes, std::size_t waitedBytes) {
  std::lock_guard lock(lock_);
  open_ = true;
  reserve_ = std::min(WholeFrames(reserveBytes, frameBytes_), buffer_.size());
  waitingForReserve_ = true;
  silenceWaited_ = std::min(WholeFrames(waitedBytes, frameBytes_), reserve_);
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
