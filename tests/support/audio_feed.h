#pragma once
// Live sound handed over at the pace a DVR sends it: every 1600 / 7899 s one
// KiB of IMA ADPCM (1600 samples) per source, on a thread of its own, on an
// absolute schedule so a late turn is made up at once. Each source is a
// steady tone of its own (the simulator's coder), or a tone per chunk (chunk
// k of a source with a step: hertz + k x step), so a recording tells which
// source is playing, and which chunk, sent when.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ima_adpcm.h"

class AudioFeed {
 public:
  using Clock = std::chrono::steady_clock;
  // Its thread's name: on the sound's way, as a DVR's receive thread.
  static constexpr char kThreadName[] = "karv-feed";
  static constexpr int kChunkBytes = 1024;
  static constexpr int kChunkSamples = 1600;
  static constexpr int kRate = 7899;

  struct Source {
    int id = 0;
    int channel = 0;
    double hertz = 440;
    double stepPerChunk = 0;  // 0: one steady tone
  };
  // Called on the feed's thread for each KiB of each source.
  using Receiver = std::function<void(const Source& source, const std::uint8_t* bytes, int length)>;

  AudioFeed(std::vector<Source> sources, Receiver receiver);
  ~AudioFeed();
  AudioFeed(const AudioFeed&) = delete;
  AudioFeed& operator=(const AudioFeed&) = delete;

  // The chunk period.
  static Clock::duration Period();
  // The worst lateness of a chunk against its schedule so far: a feed that
  // falls far behind (a starved machine) cannot stand for a DVR.
  Clock::duration MaxLateness() const { return Clock::duration(maxLateness_.load()); }
  // When the DVR sent chunk k (k counts from 0, the same for every source):
  // on the feed's schedule, as a DVR sends on its own clock. A turn the test
  // machine starved the feed's thread of hands the chunk over late; the
  // picture of its moment is not late for that (a live picture is shown
  // half a second after it was taken, from the DVR's clock).
  std::optional<Clock::time_point> SentAt(std::size_t k) const;
  // How much later than that it was handed over.
  std::optional<Clock::duration> HandedOverLate(std::size_t k) const;

 private:
  void Run();

  std::vector<Source> sources_;
  std::vector<dvrsim::AdpcmTone> tones_;  // one per source
  Receiver receiver_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::vector<Clock::time_point> sent_;  // guarded by lock_
  std::vector<Clock::duration> late_;    // guarded by lock_
  std::atomic<Clock::rep> maxLateness_{0};
  std::thread thread_;
};
