#pragma once
// The frame queue of a stream window: the receive thread pushes frame
// records, the play thread takes them in order.
//
// Rules:
// - Records before the stream's first key frame are dropped (nothing can be
//   decoded without it).
// - The queue is bounded by time: when it holds the bound, the oldest frames
//   up to the next queued key frame are dropped, so what stays decodes
//   cleanly. With no key frame queued everything goes and new frames are
//   dropped until the next key frame arrives. Every drop is counted.
// - Each queued record is stamped with a sequence number (ms tick of the
//   first key frame, then +1). The play thread peeks at the head, waits for
//   its time, then takes the head: if the bound dropped the peeked record
//   meanwhile, the head is now a key frame, which is shown in its place.
//
// Thread-safe; the lock is held only for the queue edit.
#include "protocol/QV_SGOP_HEADER.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

class StreamFrameQueue {
 public:
  enum class PushResult {
    kQueued,
    kQueuedFirstKey,    // queued; the stream's first key frame
    kDroppedBeforeKey,  // no key frame seen yet
    kDroppedByBound,    // the queue was full and is resynchronising to a key frame
    kDroppedStopped,    // the queue is stopped
    kIgnored,           // null record
  };

  // What the play thread needs to know about the head without taking it.
  struct Head {
    bool key = false;
    int rateCode = 0;
    int pal = 0;
    std::int32_t sequence = 0;
    int queued = 0;  // records in the queue, the head included
    std::int64_t arrived = 0;  // the record's arrival stamp
    bool waited = false;  // WaitHead had to wait: the head was held until now
    bool woken = false;   // Wake() ended the wait; the other fields say nothing
  };

  // boundSeconds: how much video the queue holds before it drops.
  explicit StreamFrameQueue(double boundSeconds);

  // Changes the bound (the window learns whether it is live or playback).
  void SetBoundSeconds(double seconds);

  PushResult Push(GopPtr frame);
  // Whether a frame of this kind would be queued now (the sound of refused
  // frames is not played). Exact for the one thread that pushes.
  bool Accepts(bool key) const;

  // Waits until more than `hold` records are queued or the head is a key
  // frame (the play thread buffers a stream that way without polling);
  // nullopt once stopped.
  std::optional<Head> WaitHead(int hold = 0);
  // Takes the head; null when the queue is empty or stopped.
  GopPtr Pop();
  // Ends the play thread's current (or next) WaitHead once, with a woken
  // head, so it can do work that no frame brings (any thread).
  void Wake();

  // Drops every record and ends every wait, now and later.
  void Stop();

  int Size() const;
  // The bound in frames for the rate last seen on a key frame.
  int BoundFrames() const;
  std::uint64_t DroppedBeforeKey() const { return droppedBeforeKey_; }
  std::uint64_t DroppedByBound() const { return droppedByBound_; }
  std::uint64_t Queued() const { return queuedTotal_; }

 private:
  int BoundFramesLocked() const;
  void TrimToBoundLocked();

  mutable std::mutex mutex_;
  double boundSeconds_;
  std::condition_variable ready_;
  std::deque<GopPtr> frames_;
  bool stopped_ = false;
  bool woken_ = false;
  bool waitingForKey_ = true;  // before the first key frame
  bool resyncing_ = false;     // after an overflow that left no key frame
  std::int32_t nextSequence_ = 0;
  int rateCode_ = -1;  // of the last key frame; -1 = none valid yet
  int pal_ = 0;

  std::atomic<std::uint64_t> droppedBeforeKey_{0};
  std::atomic<std::uint64_t> droppedByBound_{0};
  std::atomic<std::uint64_t> queuedTotal_{0};
};
