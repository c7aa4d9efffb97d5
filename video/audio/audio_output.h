#pragma once
// The sound device end of the audio window: a QAudioSink pulling from a
// bounded PCM buffer. Without a sound device (or without a Qt application)
// there is no sink: the buffer still takes sound, which is simply not heard.
//
// Create and destroy it on the user-interface thread. The sink lives on a
// thread of its own, so a busy user-interface thread never lets the device
// run dry; Start, Stop and SetVolume may be called from any thread (they are
// carried out on the sink's thread, in the order they were called).
#include <QAudioFormat>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/pcm_fifo.h"
#include "audio/pcm_format.h"

class EventThread;
class QAudioDevice;
class QAudioSink;
class PcmPullDevice;

class AudioOutput {
 public:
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
  // ride out a late refill by the sink's thread; left to the server it would
  // be 2 s, and every reset would be heard that much later. Sound must reach
  // the buffer this long before it is due, so it stays well below the
  // reserves.
  static constexpr int kDeviceBufferMilliseconds = 150;

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  bool HasDevice() const { return sink_ != nullptr; }
  const PcmFormat& Format() const { return format_; }
  PcmFifo& Fifo() { return *fifo_; }
  const PcmFifo& Fifo() const { return *fifo_; }

  // Starts the device behind a reserve (see PcmFifo); nothing when it runs.
  void Start(int reserveMilliseconds);
  // Stops the device: what it still holds is never heard. The buffer itself
  // is emptied by its writer's owner (PcmFifo::Clear).
  void Stop();
  void SetVolume(float linear);
  // Times the device ran dry because its refill came too late (the sink's
  // thread was busy), as the sound server reported them.
  std::uint64_t DeviceUnderruns() const { return deviceUnderruns_; }

  // The format the device is opened with: the first of 8000 Hz and 48000 Hz
  // mono 16-bit it takes, else its preferred format when that is 16-bit,
  // 32-bit or float PCM.
  static std::optional<QAudioFormat> ChooseFormat(const QAudioDevice& device);

 private:
  template <typename F>
  void OnSinkThread(F&& f);

  PcmFormat format_;
  std::unique_ptr<PcmFifo> fifo_;
  std::unique_ptr<PcmPullDevice> pull_;
  std::unique_ptr<EventThread> thread_;  // after the buffer and device the sink reads
  std::unique_ptr<QAudioSink> sink_;     // made and destroyed on thread_
  std::atomic<std::uint64_t> deviceUnderruns_{0};
};
