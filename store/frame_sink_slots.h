#pragma once
// The frame sinks of one site's live or playback channels, by channel. The
// receive thread looks a sink up under a short lock and hands the frame over
// outside it; clearing or replacing a slot waits until a hand-over to that
// slot's sink has ended, so once Set, ClearAll or Remove returns, the old sink (its
// window) may be destroyed. Neither side waits on the user-interface thread
// while it holds or waits for the lock.
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "frame_sink.h"

class FrameSinkSlots {
 public:
  static constexpr int kSlots = 16;

  // User-interface thread. Channels outside 0..15 are ignored.
  void Set(int ch, QV_IFrameSink* sink);
  void ClearAll();
  // Empties every slot that holds sink (any thread but the receive thread).
  void Remove(const QV_IFrameSink* sink);

  // Receive thread. Deliver hands the frame to the channel's sink; without a
  // sink the frame is freed and false returned.
  bool Deliver(int ch, GopPtr frame);
  bool Has(int ch) const;
  // The sink's playback delay; nullopt without a sink.
  std::optional<int> AskDelay(int ch);

 private:
  class Use;
  QV_IFrameSink* Acquire(int ch);
  void Release(int ch);

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::array<QV_IFrameSink*, kSlots> sinks_{};
  std::array<int, kSlots> inUse_{};  // hand-overs under way, by slot
};
