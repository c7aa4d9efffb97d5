#include "audio/audio_output.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>

#include "audio/pcm_pull_device.h"
#include "event_thread.h"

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
  pull_ = std::make_unique<PcmPullDevice>(*fifo_);
  // Unbuffered: a buffered QIODevice reads 16 KiB ahead (a second of sound
  // here), which would play late and outlive every stop.
  pull_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  thread_ = std::make_unique<EventThread>("karv-sound");
  // Made on its thread, so the device's refill timer runs there.
  thread_->Run([this, &device, &format] {
    sink_ = std::make_unique<QAudioSink>(device, *format);
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(), [this](QAudio::State state) {
      if (state == QAudio::IdleState && sink_->error() == QAudio::UnderrunError) ++deviceUnderruns_;
    });
  });
}

AudioOutput::~AudioOutput() {
  if (!thread_) return;
  thread_->Stop([this] {
    sink_->stop();
    sink_.reset();  // before the device it reads
  });
}

template <typename F>
void AudioOutput::OnSinkThread(F&& f) {
  if (thread_) thread_->Post(std::forward<F>(f));  // in order; dropped once the sink is ending
}

void AudioOutput::Start(int reserveMilliseconds) {
  OnSinkThread([this, reserve = BytesFor(format_, reserveMilliseconds)] {
    if (sink_->state() != QAudio::StoppedState) return;
    fifo_->Open(reserve);  // the reserve counts from the device's start
    sink_->setBufferSize(qsizetype(BytesFor(format_, kDeviceBufferMilliseconds)));
    sink_->start(pull_.get());
  });
}

void AudioOutput::Stop() {
  OnSinkThread([this] { sink_->stop(); });
}

void AudioOutput::SetVolume(float linear) {
  OnSinkThread([this, linear] { sink_->setVolume(linear); });
}
