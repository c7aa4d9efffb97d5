/*
 * Holds one sink pointer per channel and a per-slot count of calls under way, both guarded by one
 * mutex. Deliver and AskDelay go through Use. Use raises the count under the lock, calls the sink
 * with the lock released, then lowers the count and notifies idle_. Set, ClearAll and Remove wait
 * on idle_ until a slot's count reaches zero before they change that slot.
 */
#include "frame_sink_slots.h"

namespace {

bool InRange(int ch) { return ch >= 0 && ch < FrameSinkSlots::kSlots; }

}  // namespace

void FrameSinkSlots::Set(int ch, QV_IFrameSink* sink) {
  if (!InRange(ch)) return;
  std::unique_lock lock(mutex_);
  // The wait releases the mutex while it blocks, so Release can take the mutex and lower the
  // count.
  idle_.wait(lock, [&] { return inUse_[ch] == 0; });
  sinks_[ch] = sink;
}

void FrameSinkSlots::ClearAll() {
  std::unique_lock lock(mutex_);
  for (int ch = 0; ch < kSlots; ++ch) {
    idle_.wait(lock, [&] { return inUse_[ch] == 0; });
    sinks_[ch] = nullptr;
  }
}

void FrameSinkSlots::Remove(const QV_IFrameSink* sink) {
  if (!sink) return;
  std::unique_lock lock(mutex_);
  for (int ch = 0; ch < kSlots; ++ch) {
    if (sinks_[ch] != sink) continue;
    idle_.wait(lock, [&] { return inUse_[ch] == 0; });
    // This is checked again because the wait released the lock, and the slot may have changed in
    // the meantime.
    if (sinks_[ch] == sink) sinks_[ch] = nullptr;
  }
}

bool FrameSinkSlots::Has(int ch) const {
  if (!InRange(ch)) return false;
  std::lock_guard lock(mutex_);
  return sinks_[ch] != nullptr;
}

QV_IFrameSink* FrameSinkSlots::Acquire(int ch) {
  if (!InRange(ch)) return nullptr;
  std::lock_guard lock(mutex_);
  QV_IFrameSink* sink = sinks_[ch];
  // The count is raised only when a sink is present, which matches Use releasing only when it got
  // one.
  if (sink) ++inUse_[ch];
  return sink;
}

void FrameSinkSlots::Release(int ch) {
  {
    std::lock_guard lock(mutex_);
    --inUse_[ch];
  }
  // The notification comes after the lock is dropped, so a woken waiter can take the lock at once.
  idle_.notify_all();
}

// Keeps a slot marked in use for the length of one call into its sink.
class FrameSinkSlots::Use {
 public:
  Use(FrameSinkSlots& registry, int ch) : slots_(registry), ch_(ch), sink_(registry.Acquire(ch)) {}
  ~Use() {
    if (sink_) slots_.Release(ch_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  QV_IFrameSink* Sink() const { return sink_; }

 private:
  FrameSinkSlots& slots_;
  int ch_;
  QV_IFrameSink* sink_;
};

bool FrameSinkSlots::Deliver(int ch, GopPtr frame) {
  const Use use(*this, ch);
  if (!use.Sink()) return false;
  use.Sink()->PushFrame(std::move(frame));
  return true;
}

std::optional<int> FrameSinkSlots::AskDelay(int ch) {
  const Use use(*this, ch);
  if (!use.Sink()) return std::nullopt;
  return use.Sink()->PlaybackDelay();
}
