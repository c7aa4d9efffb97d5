#pragma once
// The sound device end of the audio window: a sound server stream pulling
// from the timed PCM buffer. Without a sound server nothing is heard: the
// buffer still takes sound, and the stream starts as soon as a server
// answers (also after one went away).
//
// Any thread may call every member.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "audio/pcm_fifo.h"
#include "audio/pcm_format.h"

class SoundStream;

class AudioOutput {
 public:
  using Clock = std::chrono::steady_clock;

  // The DVR sound ring held 2 s: so does the buffer.
  static constexpr int kRingMilliseconds = 2000;
  // What the sound server holds ahead of the speaker for us. It only has to
  // ride out a late refill by the stream's thread; left to the server it
  // would be 2 s, and every start would be heard that much later.
  static constexpr int kDeviceBufferMilliseconds = 200;
  // The output format: the decoded sound resampled to 8000 Hz, 16-bit mono.
  static constexpr int kSampleRate = 8000;

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // A sound server takes the sound now.
  bool HasDevice() const;
  // The stream was started and no sound server has taken it.
  bool WaitsForServer() const;
  // One does, or one is being connected to.
  bool ServerInReach() const;
  const PcmFormat& Format() const { return format_; }
  PcmFifo& Fifo() { return *fifo_; }
  const PcmFifo& Fifo() const { return *fifo_; }

  // Starts the stream (again whenever a server comes back); nothing when it runs.
  void Start();
  // Stops the stream: what the server still holds is never heard. The
  // buffer itself is emptied by its writer's owner (PcmFifo::Clear).
  void Stop();
  void SetVolume(float linear);
  // How long after a read its sound is heard (the server's part); the
  // device buffer until the server has told, nothing after a stop.
  Clock::duration Latency() const { return Clock::duration(latency_.load()); }
  // Times the server ran out of sound while playing (our thread came late).
  std::uint64_t LateReads() const;

 private:
  PcmFormat format_;
  std::unique_ptr<PcmFifo> fifo_;
  std::atomic<Clock::rep> latency_;
  std::unique_ptr<SoundStream> stream_;  // after what its reads touch
};
