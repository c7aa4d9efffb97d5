#include "audio/audio_output.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <algorithm>

#include "sound_stream.h"

namespace {

std::optional<AVSampleFormat> ToSampleFormat(QAudioFormat::SampleFormat f) {
  switch (f) {
    case QAudioFormat::Int16: return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32: return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float: return AV_SAMPLE_FMT_FLT;
    default: return std::nullopt;  // 8-bit PCM is silent at 0x80, not at 0
  }
}

PcmFormat ToPcmFormat(const QAudioFormat& f) {
  return PcmFormat{f.sampleRate(), f.channelCount(), *ToSampleFormat(f.sampleFormat())};
}

std::size_t BytesFor(const PcmFormat& f, int milliseconds) {
  return std::size_t(f.sampleRate) * std::size_t(milliseconds) / 1000 * std::size_t(f.BytesPerFrame());
}

}  // namespace

std::optional<QAudioFormat> AudioOutput::ChooseFormat(const QAudioDevice& device) {
  if (device.isNull()) return std::nullopt;
  for (int rate : {8000, 48000}) {
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(f)) return f;
  }
  const QAudioFormat preferred = device.preferredFormat();
  if (preferred.isValid() && ToSampleFormat(preferred.sampleFormat())) return preferred;
  return std::nullopt;
}

AudioOutput::AudioOutput() {
  std::optional<QAudioFormat> format;
  QAudioDevice device;
  if (QCoreApplication::instance()) {
    device = QMediaDevices::defaultAudioOutput();
    format = ChooseFormat(device);
  }
  if (format) format_ = ToPcmFormat(*format);
  fifo_ = std::make_unique<PcmFifo>(BytesFor(format_, kRingMilliseconds), std::size_t(format_.BytesPerFrame()));
  if (!format) return;
  stream_ = std::make_unique<SoundStream>("karv-sound", device, *format, [this](char* data, std::int64_t size) {
    if (opening_) {
      // The device's first read: it plays at once, so the reserve counts
      // from here, less the time the start took.
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opening_->askedAt);
      fifo_->Open(BytesFor(format_, opening_->reserveMilliseconds),
                  BytesFor(format_, int(std::min<std::int64_t>(waited.count(), opening_->reserveMilliseconds))));
      opening_.reset();
    }
    fifo_->Read(reinterpret_cast<std::uint8_t*>(data), std::size_t(size));
  });
}

AudioOutput::~AudioOutput() = default;

void AudioOutput::Start(int reserveMilliseconds, Clock::time_point askedAt) {
  if (!stream_) return;
  stream_->Post([this, reserveMilliseconds, askedAt] {
    if (stream_->IsRunning()) return;
    opening_ = Opening{reserveMilliseconds, askedAt};
    stream_->Start(kDeviceBufferMilliseconds);
  });
}

void AudioOutput::Stop() {
  if (stream_) stream_->Post([this] { stream_->Stop(); });
}

void AudioOutput::SetVolume(float linear) {
  if (stream_) stream_->Post([this, linear] { stream_->SetVolume(linear); });
}

std::uint64_t AudioOutput::LateReads() const { return stream_ ? stream_->LateReads() : 0; }
