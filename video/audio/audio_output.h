#pragma once
// The sound device end of the audio window: a QAudioSink pulling from a
// bounded PCM buffer. Without a sound device (or without a Qt application)
// there is no sink: the buffer still takes sound, which is simply not heard.
//
// Create and destroy it on the user-interface thread; Start, Stop and
// SetVolume may be called from any thread (they are carried out on the
// sink's thread).
#include <QAudioFormat>
#include <memory>
#include <optional>

#include "audio/pcm_fifo.h"
#include "audio/pcm_format.h"

class QAudioDevice;
class QAudioSink;
class PcmPullDevice;

class AudioOutput {
 public:
  // The DVR sound ring held 2 s; writing at its start while the play cursor
  // stood 10998 bytes (0.7 s) before the end gave the latency reserve.
  static constexpr int kRingMilliseconds = 2000;
  static constexpr int kReserveMilliseconds = 696;

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  bool HasDevice() const { return sink_ != nullptr; }
  const PcmFormat& Format() const { return format_; }
  PcmFifo& Fifo() { return *fifo_; }
  const PcmFifo& Fifo() const { return *fifo_; }

  void Start();
  void Stop();
  void SetVolume(float linear);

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
  std::unique_ptr<QAudioSink> sink_;
};
