#pragma once
// Records what the sound server's sink plays (parec on its monitor, raw mono
// 16-bit at the sink's rate) while a test runs, so the test can check what an
// operator would have heard.
//
// Times are measured on the recording's own timeline: sample n was played
// n / rate seconds after the recording's first sample. The steady clock is
// tied to that timeline by the earliest possible arrival of each block read
// (a block cannot arrive before its last sample was played), so a reader that
// is late under load only makes the estimate looser for that block; the
// smallest value over all blocks is kept.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound_server.h"

class SoundRecorder {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kRate = SoundServer::kSampleRate;
  // The recording's latency. The sink mixes this far ahead of what it has
  // played; a stream that starts is mixed in by taking that back, but its
  // monitor has already passed the silence on, so up to this much of the
  // start of a stream is missing from the recording (a speaker hears it).
  static constexpr int kLatencyMilliseconds = 10;

  // Records the server's default sink, or the sink whose monitor is named.
  explicit SoundRecorder(const SoundServer& server, std::string monitor = {})
      : server_(server), monitor_(monitor.empty() ? server.MonitorName() : std::move(monitor)) {}
  ~SoundRecorder() { Stop(); }
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  // Starts recording and waits for its first samples; false with the reason.
  bool Start(std::string* error);
  void Stop();

  // Samples recorded so far (a copy).
  std::vector<std::int16_t> Samples() const;
  std::size_t Count() const;
  // The recording's position (in samples, fractional, may be negative) of a
  // moment on the steady clock, and back.
  double PositionOf(Clock::time_point t) const;
  Clock::time_point TimeOf(double position) const;
  // Whether the recording has reached the moment t plus extraSeconds (tests
  // wait for it with the event loop running: the program's sound needs it).
  bool Reached(Clock::time_point t, double extraSeconds = 0) const;

 private:
  void Read(int fd);

  const SoundServer& server_;
  const std::string monitor_;
  ChildProcess parec_;
  std::thread reader_;
  int readFd_ = -1;

  mutable std::mutex lock_;
  std::vector<std::int16_t> samples_;
  std::vector<std::uint8_t> oddByte_;
  // The steady-clock time of sample 0 (the smallest arrival - duration seen).
  Clock::time_point origin_ = Clock::time_point::max();
};
