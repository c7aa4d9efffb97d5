#include "audio/pcm_fifo.h"

#include <algorithm>
#include <cstring>

namespace {

using Clock = PcmFifo::Clock;

constexpr Clock::duration Ms(int ms) { return std::chrono::milliseconds(ms); }

// Scales 16-bit samples [from, to) of a run whose gain goes linearly from
// gain(from) to gain(to) (the fade's own position given by the caller).
template <typename Gain>
void Shape(std::uint8_t* data, std::size_t bytes, std::size_t frameBytes, Gain gain) {
  for (std::size_t f = 0; f * frameBytes < bytes; ++f) {
    const float g = gain(f);
    for (std::size_t b = f * frameBytes; b + 1 < (f + 1) * frameBytes && b + 1 < bytes; b += 2) {
      std::int16_t v;
      std::memcpy(&v, data + b, 2);
      v = std::int16_t(float(v) * g);
      std::memcpy(data + b, &v, 2);
    }
  }
}

}  // namespace

PcmFifo::PcmFifo(std::size_t capacityBytes, const PcmFormat& format)
    : format_(format),
      frameBytes_(std::size_t(std::max(format.BytesPerFrame(), 1))),
      capacity_(std::max(capacityBytes - capacityBytes % frameBytes_, frameBytes_)),
      fadeBytes_(std::max<std::size_t>(Bytes(Ms(kFadeMilliseconds)), frameBytes_)) {}

Clock::duration PcmFifo::Duration(std::size_t bytes) const {
  const double seconds = double(bytes / frameBytes_) / double(std::max(format_.sampleRate, 1));
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::size_t PcmFifo::Bytes(Clock::duration d) const {
  if (d <= Clock::duration::zero()) return 0;
  const double frames = std::chrono::duration<double>(d).count() * format_.sampleRate;
  return std::size_t(frames) * frameBytes_;
}

void PcmFifo::SetDelay(Clock::duration delay) {
  std::lock_guard lock(lock_);
  delay_ = delay;
}

void PcmFifo::Write(const std::uint8_t* data, std::size_t size, Clock::time_point moment, bool followOn) {
  size -= size % frameBytes_;
  if (!data || size == 0) return;
  std::lock_guard lock(lock_);
  // Arriving a little late is jitter: the chunk follows on from the one
  // before. Arriving early means the sound before runs late: it keeps its
  // moment, and the reader trims when that is too late.
  const bool jitter = moment > nextMoment_ && moment <= nextMoment_ + Ms(kJitterMilliseconds);
  if (chained_ && (followOn || jitter)) moment = nextMoment_;
  chained_ = true;
  followOn_ = followOn;
  nextMoment_ = moment + Duration(size);
  while (!chunks_.empty() && level_ + size > capacity_) {
    dropped_ += chunks_.front().bytes.size() - chunks_.front().offset;
    DropHead();
  }
  if (size > capacity_) {  // only the newest part can stay
    dropped_ += size - capacity_;
    moment += Duration(size - capacity_);
    data += size - capacity_;
    size = capacity_;
  }
  chunks_.push_back(Chunk{std::vector<std::uint8_t>(data, data + size), moment});
  level_ += size;
}

void PcmFifo::DropHead() {
  Chunk& head = chunks_.front();
  level_ -= head.bytes.size() - head.offset;
  // Cut mid-chunk: whatever comes next starts afresh.
  if (head.offset > 0) sounding_ = false;
  chunks_.pop_front();
}

bool PcmFifo::TrimHead(Clock::duration late) {
  Chunk& head = chunks_.front();
  const std::size_t cut = Bytes(late);
  ++trimmed_;
  if (cut >= head.bytes.size() - head.offset) {
    dropped_ += head.bytes.size() - head.offset;
    DropHead();
    return false;
  }
  head.offset += cut;
  level_ -= cut;
  dropped_ += cut;
  sounding_ = false;
  return true;
}

bool PcmFifo::BreakFollows(Clock::time_point end) const {
  if (chunks_.size() < 2) return true;  // running dry, most likely
  const Clock::time_point next = chunks_[1].moment + delay_;
  return end - next > Ms(kLateToleranceMilliseconds) || next - end > Ms(kEarlyToleranceMilliseconds);
}

std::size_t PcmFifo::CopyOut(Chunk& head, std::uint8_t* dst, std::size_t size, Clock::time_point at) {
  const std::size_t total = head.bytes.size();
  const std::size_t n = std::min(size, total - head.offset);
  std::memcpy(dst, head.bytes.data() + head.offset, n);
  if (fadeInLeft_ > 0) {
    const std::size_t fading = std::min(fadeInLeft_, n);
    const std::size_t done = fadeBytes_ - fadeInLeft_;
    Shape(dst, fading, frameBytes_,
          [&](std::size_t f) { return float(done + (f + 1) * frameBytes_) / float(fadeBytes_); });
    fadeInLeft_ -= fading;
  }
  const std::size_t tail = total > fadeBytes_ ? total - fadeBytes_ : 0;
  if (head.offset + n > tail) {
    if (!head.tailDecided) {
      head.tailDecided = true;
      head.breakFollows = BreakFollows(at + Duration(total - head.offset));
      dryAhead_ = chunks_.size() < 2;
    }
    if (head.breakFollows) {
      const std::size_t from = std::max(head.offset, tail);
      Shape(dst + (from - head.offset), head.offset + n - from, frameBytes_, [&](std::size_t f) {
        return float(total - (from + f * frameBytes_)) / float(fadeBytes_);
      });
    }
  }
  head.offset += n;
  level_ -= n;
  if (head.offset == total) {
    if (head.breakFollows) sounding_ = false;
    chunks_.pop_front();
  }
  return n;
}

std::size_t PcmFifo::Read(std::uint8_t* dst, std::size_t size, Clock::time_point heardAt) {
  if (!dst || size == 0) return 0;
  std::size_t pos = 0;
  std::size_t sound = 0;
  std::lock_guard lock(lock_);
  if (readBefore_ && heardAt - lastEnd_ > Ms(kLateToleranceMilliseconds)) {
    // The device stopped reading for a while (a stall, a stream made again):
    // the sound broke off there, and what is left of its chunk is late now.
    sounding_ = false;
    if (!chunks_.empty() && chunks_.front().offset > 0) {
      const Chunk& head = chunks_.front();
      const Clock::duration late = heardAt - (head.moment + delay_ + Duration(head.offset));
      if (late > Ms(kLateToleranceMilliseconds) && TrimHead(late)) {
        fadeInLeft_ = fadeBytes_;  // what is left is heard in time, from a cut
        sounding_ = true;
      }
    }
  }
  readBefore_ = true;
  lastEnd_ = heardAt + Duration(size);
  while (pos < size) {
    const Clock::time_point at = heardAt + Duration(pos);
    if (chunks_.empty()) {
      if (sounding_ || dryAhead_) ++underruns_;
      sounding_ = false;
      dryAhead_ = false;
      break;
    }
    Chunk& head = chunks_.front();
    if (head.offset == 0) {  // a chunk boundary: is the next chunk in time?
      Clock::duration late = at - (head.moment + delay_);
      const bool fileStart = followOn_ && !started_;
      if (late > Ms(fileStart ? kStartShiftLimitMilliseconds : kLateToleranceMilliseconds)) {
        // Only what is late goes: the rest is heard in time, from a cut.
        if (!TrimHead(late)) continue;
        late = Clock::duration::zero();
      }
      if (fileStart) {
        // A file's sound that starts late (a device slow to take its first
        // read): its timeline starts here, and the chunks after it follow on
        // rather than being trimmed one by one. Also when it is late by less
        // than the ceiling: kept on its old timeline, the next read's own
        // jitter would take the next chunk past it. One that is early waits
        // for its due: it starts on time.
        startLateness_ = std::max(late, Clock::duration::zero());
        for (Chunk& c : chunks_) c.moment += *startLateness_;
        nextMoment_ += *startLateness_;
        late -= *startLateness_;
      }
      const Clock::duration early = sounding_ ? Ms(kEarlyToleranceMilliseconds) : Clock::duration::zero();
      if (-late > early) {
        const std::size_t wait = std::min(size - pos, std::max(Bytes(-late), frameBytes_));
        std::memset(dst + pos, 0, wait);
        pos += wait;
        sounding_ = false;
        continue;
      }
      if (!sounding_) fadeInLeft_ = fadeBytes_;
      sounding_ = true;
      started_ = true;
      dryAhead_ = false;
      lastLateness_ = late;
    }
    const std::size_t n = CopyOut(head, dst + pos, size - pos, at);
    pos += n;
    sound += n;
  }
  std::memset(dst + pos, 0, size - pos);
  return sound;
}

void PcmFifo::Clear() {
  std::lock_guard lock(lock_);
  chunks_.clear();
  level_ = 0;
  sounding_ = false;
  fadeInLeft_ = 0;
  dryAhead_ = false;
  chained_ = false;
  started_ = false;
  startLateness_.reset();
}

std::size_t PcmFifo::Level() const {
  std::lock_guard lock(lock_);
  return level_;
}

std::uint64_t PcmFifo::DroppedBytes() const {
  std::lock_guard lock(lock_);
  return dropped_;
}

std::uint64_t PcmFifo::TrimmedChunks() const {
  std::lock_guard lock(lock_);
  return trimmed_;
}

std::uint64_t PcmFifo::Underruns() const {
  std::lock_guard lock(lock_);
  return underruns_;
}

PcmFifo::Clock::duration PcmFifo::LastLateness() const {
  std::lock_guard lock(lock_);
  return lastLateness_;
}

std::optional<PcmFifo::Clock::duration> PcmFifo::StartLateness() const {
  std::lock_guard lock(lock_);
  return startLateness_;
}
