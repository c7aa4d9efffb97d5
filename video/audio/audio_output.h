#pragma once
// The sound device end of the audio window: a sound stream pulling from a
// bounded PCM buffer. Without a sound device (or without a Qt application)
// there is no stream: the buffer still takes sound, which is simply not heard.
//
// Start, Stop and SetVolume may be called from any thread: they are carried
// out on the stream's thread, in the order they were called.
#include <QAudioFormat>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/pcm_fifo.h"
#include "audio/pcm_format.h"

class QAudioDevice;
class SoundStream;

class AudioOutput {
 public:
  using Clock = std::chrono::steady_clock;

  // The DVR sound ring held 2 s; writing at its start while the play cursor
  // stood 10998 bytes (0.7 s) before the end gave the latency reserve: sound
  // of a stream is heard that long after a reset.
  static constexpr int kRingMilliseconds = 2000;
  static constexpr int kReserveMilliseconds = 696;
  // A local file hands its sound over ahead of the picture, so a small
  // reserve is enough and sound follows the picture closely after a loop,
  // a seek or a pause.
  static constexpr int kFileReserveMilliseconds = 200;
  // What the sound server holds ahead of the speaker for us. It only has to
  // ride out a late refill by the stream's thread; left to the server it
  // would be 2 s, and every reset would be heard that much later. The device
  // reads this far ahead of what it plays: live sound arrives a reserve
  // ahead, file sound is handed over further ahead still (QV_c264Wnd).
  static constexpr int kDeviceBufferMilliseconds = 150;

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  bool HasDevice() const { return stream_ != nullptr; }
  const PcmFormat& Format() const { return format_; }
  PcmFifo& Fifo() { return *fifo_; }
  const PcmFifo& Fifo() const { return *fifo_; }

  // Starts the device behind a reserve (see PcmFifo) that counts from
  // askedAt, so the sound is heard a reserve after it was asked for however
  // long the device takes to start. Nothing when it runs.
  void Start(int reserveMilliseconds, Clock::time_point askedAt);
  // Stops the device: what it still holds is never heard. The buffer itself
  // is emptied by its writer's owner (PcmFifo::Clear).
  void Stop();
  void SetVolume(float linear);
  // Times the device's refill came late (see SoundStream::LateReads).
  std::uint64_t LateReads() const;

  // The format the device is opened with: the first of 8000 Hz and 48000 Hz
  // mono 16-bit it takes, else its preferred format when that is 16-bit,
  // 32-bit or float PCM.
  static std::optional<QAudioFormat> ChooseFormat(const QAudioDevice& device);

 private:
  struct Opening {
    int reserveMilliseconds = 0;
    Clock::time_point askedAt;
  };

  PcmFormat format_;
  std::unique_ptr<PcmFifo> fifo_;
  std::optional<Opening> opening_;       // the stream's thread: a start whose first read is still to come
  std::unique_ptr<SoundStream> stream_;  // after what its reads touch
};
