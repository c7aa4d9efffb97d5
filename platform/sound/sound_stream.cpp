#include "sound_stream.h"

#include <QAudioSink>
#include <QIODevice>
#include <atomic>
#include <chrono>

#include "event_thread.h"

// The source as the device pulls it: an endless sequential stream.
class SoundStream::PullEnd : public QIODevice {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PullEnd(Source source) : source_(std::move(source)) {
    // Unbuffered: a buffered QIODevice reads 16 KiB ahead, which would play
    // late and outlive every stop.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }

  bool isSequential() const override { return true; }
  // There is always something to read. The sound server's own thread asks
  // atEnd() when the device runs dry, so neither reads any of QIODevice's
  // state (unbuffered, it holds nothing itself).
  bool atEnd() const override { return false; }
  qint64 bytesAvailable() const override { return qint64(1) << 20; }

  // The device starts: the next read is its first.
  void Started(int bufferMilliseconds) {
    lateAfter_ = std::chrono::milliseconds(bufferMilliseconds);
    lastRead_ = {};
  }
  std::uint64_t LateReads() const { return lateReads_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (maxSize <= 0) return 0;
    const Clock::time_point now = Clock::now();
    if (lastRead_ != Clock::time_point{} && now - lastRead_ > lateAfter_) ++lateReads_;
    lastRead_ = now;
    source_(data, maxSize);
    return maxSize;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  Source source_;
  Clock::duration lateAfter_{};  // stream's thread, like lastRead_
  Clock::time_point lastRead_{};
  std::atomic<std::uint64_t> lateReads_{0};
};

SoundStream::SoundStream(const char* threadName, const QAudioDevice& device, const QAudioFormat& format,
                         Source source)
    : pull_(std::make_unique<PullEnd>(std::move(source))), thread_(std::make_unique<EventThread>(threadName)) {
  // Made on its thread, so the device's refill timer runs there.
  thread_->Run([&] { sink_ = std::make_unique<QAudioSink>(device, format); });
}

SoundStream::~SoundStream() {
  thread_->Stop([this] {
    sink_->stop();
    sink_.reset();  // before the pull end it reads
  });
}

void SoundStream::Post(std::function<void()> fn) { thread_->Post(std::move(fn)); }

bool SoundStream::Start(int bufferMilliseconds) {
  if (IsRunning()) return true;
  const QAudioFormat format = sink_->format();
  sink_->setBufferSize(qsizetype(format.bytesForDuration(qint64(bufferMilliseconds) * 1000)));
  pull_->Started(bufferMilliseconds);
  sink_->start(pull_.get());
  return IsRunning();
}

void SoundStream::Stop() { sink_->stop(); }

void SoundStream::SetVolume(float linear) { sink_->setVolume(linear); }

bool SoundStream::IsRunning() const { return sink_->state() != QAudio::StoppedState; }

std::uint64_t SoundStream::LateReads() const { return pull_->LateReads(); }
