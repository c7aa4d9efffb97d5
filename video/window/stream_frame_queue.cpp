/*
 * Holds a stream's frame records between the receive thread's Push and the play thread's WaitHead
 * and Pop, all under one mutex, with ready_ signalled on each queued record and on Wake and Stop.
 * Push drops records until the first key frame, stamps sequence numbers and trims the deque to a
 * frame bound derived from the rate on the last key frame. WaitHead only peeks, so a trim may
 * replace the head before Pop takes it.
 */
#include "window/stream_frame_queue.h"

#include "pacing/frame_rate_table.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

// Rate assumed for the bound until a key frame names a valid one.
constexpr double kDefaultFramesPerSecond = 30.0;

std::int32_t TickMs() {
  using namespace std::chrono;
  return std::int32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

StreamFrameQueue::StreamFrameQueue(double boundSeconds) : boundSeconds_(boundSeconds) {}

int StreamFrameQueue::BoundFramesLocked() const {
  // With no valid code, or a non-positive rate from the table, the bound falls back to 30 frames
  // per second.
  double fps = rateCode_ >= 0 ? pacing::FramesPerSecond(rateCode_, pal_ != 0) : 0.0;
  if (fps <= 0.0) fps = kDefaultFramesPerSecond;
  // Never below what the pacing needs to see before it catches up, or a
  // slow stream would be trimmed before it can be shown early.
  const int pacingNeed = 2 * pacing::StreamThresholdsFor(rateCode_ + 1).catchUp;
  // For example, a 2 s bound at 25 fps gives ceil(50) = 50 frames, unless twice the catch-up
  // figure for pacing index rateCode_ + 1 is larger.
  return std::max(int(std::ceil(boundSeconds_ * fps)), pacingNeed);
}

void StreamFrameQueue::SetBoundSeconds(double seconds) {
  std::lock_guard lock(mutex_);
  boundSeconds_ = seconds;
}

int StreamFrameQueue::BoundFrames() const {
  std::lock_guard lock(mutex_);
  return BoundFramesLocked();
}

void StreamFrameQueue::TrimToBoundLocked() {
  const std::size_t bound = std::size_t(BoundFramesLocked());
  // The cut repeats while the queue is still at the bound; >= leaves room for the frame about to
  // be pushed.
  while (frames_.size() >= bound) {
    // The search starts past the head, so a key-frame head is dropped too; with no later key
    // frame, key is end() and the whole queue goes.
    auto key = std::find_if(frames_.begin() + 1, frames_.end(), [](const GopPtr& f) { return f->IsKeyFrame(); });
    const auto dropped = std::uint64_t(key - frames_.begin());
    frames_.erase(frames_.begin(), key);
    droppedByBound_ += dropped;
    if (frames_.empty()) {
      resyncing_ = true;
      break;
    }
  }
}

StreamFrameQueue::PushResult StreamFrameQueue::Push(GopPtr frame) {
  if (!frame) return PushResult::kIgnored;
  const bool key = frame->IsKeyFrame();
  std::lock_guard lock(mutex_);
  if (stopped_) return PushResult::kDroppedStopped;
  if (waitingForKey_ && !key) {
    ++droppedBeforeKey_;
    return PushResult::kDroppedBeforeKey;
  }
  bool first = false;
  if (waitingForKey_) {
    waitingForKey_ = false;
    first = true;
    // Numbering starts at the current millisecond tick and rises by one per queued record.
    nextSequence_ = TickMs();
  }
  if (key) {
    // A code whose pacing index (code + 1) falls outside the table is stored as -1, so the bound
    // uses the default rate.
    const bool validRate = frame->rateCode >= 0 && frame->rateCode < pacing::kFrameCountIndexes - 1;
    rateCode_ = validRate ? frame->rateCode : -1;
    pal_ = frame->pal;
  }
  // Trimming comes first so the new frame fits; a key frame then clears a resync that this very
  // trim may have started.
  TrimToBoundLocked();
  if (key) resyncing_ = false;  // a key frame ends a resynchronisation
  if (resyncing_ && !key) {
    ++droppedByBound_;
    return PushResult::kDroppedByBound;
  }
  frame->sequence = nextSequence_++;
  frames_.push_back(std::move(frame));
  ++queuedTotal_;
  ready_.notify_one();
  return first ? PushResult::kQueuedFirstKey : PushResult::kQueued;
}

bool StreamFrameQueue::Accepts(bool key) const {
  std::lock_guard lock(mutex_);
  return !stopped_ && (key || (!waitingForKey_ && !resyncing_));
}

std::optional<StreamFrameQueue::Head> StreamFrameQueue::WaitHead(int hold) {
  std::unique_lock lock(mutex_);
  const auto ready = [&] {
    // A key-frame head is ready even below hold, so a key frame is shown while buffering.
    return stopped_ || woken_ || (!frames_.empty() && (int(frames_.size()) > hold || frames_.front()->IsKeyFrame()));
  };
  // Tested before the wait, so waited is true only when the caller actually blocked.
  const bool waited = !ready();
  ready_.wait(lock, ready);
  if (stopped_) return std::nullopt;
  // Wake counts once: the flag is cleared here and the next call waits again.
  if (std::exchange(woken_, false)) return Head{.woken = true};
  const QV_SGOP_HEADER& head = *frames_.front();
  return Head{head.IsKeyFrame(), head.rateCode, head.pal, head.sequence, int(frames_.size()), head.arrived, waited};
}

GopPtr StreamFrameQueue::Pop() {
  std::lock_guard lock(mutex_);
  if (stopped_ || frames_.empty()) return nullptr;
  GopPtr head = std::move(frames_.front());
  frames_.pop_front();
  return head;
}

void StreamFrameQueue::Wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  ready_.notify_all();
}

void StreamFrameQueue::Stop() {
  std::deque<GopPtr> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(frames_);
    ready_.notify_all();
  }
  // Freed outside the lock: a push never waits behind the release of a queue.
}

int StreamFrameQueue::Size() const {
  std::lock_guard lock(mutex_);
  return int(frames_.size());
}
