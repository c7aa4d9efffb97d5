#include "message_beep.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstring>
#include <memory>

#include "beep_mixer.h"
#include "event_thread.h"
#include "program_folder.h"
#include "wav_sound.h"

namespace {

// What the sound server holds ahead of the speaker for the beeps: a beep is
// heard about this long after it is asked for, and the device's thread may
// be this late with a refill before a beep breaks up.
constexpr int kBufferMilliseconds = 100;
// Without a beep for this long the device stops, so an idle program keeps no
// sound stream open.
constexpr int kIdleStopMilliseconds = 3000;

int Slot(UINT type) {
  switch (type) {
    case kBeepAsterisk: return 0;
    case kBeepExclamation: return 1;
    case kBeepHand: return 2;
    default: return 3;
  }
}

// The mixer as the sound device pulls it: every read answered in full.
class MixStream : public QIODevice {
 public:
  explicit MixStream(BeepMixer& mixer) : mixer_(mixer) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return qint64(1) << 20; }  // endless

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const std::size_t count = std::size_t(maxSize) / sizeof(std::int16_t);
    samples_.resize(count);
    mixer_.Mix(samples_.data(), count);
    std::memcpy(data, samples_.data(), count * sizeof(std::int16_t));
    return qint64(count * sizeof(std::int16_t));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  BeepMixer& mixer_;
  std::vector<std::int16_t> samples_;
};

// Plays the program folder's four sound files through one sound stream of
// their own format, mixed, so beeps that come close together all sound
// whole. The stream, its mixer and its idle timer live on a thread of their
// own: a busy user-interface thread neither delays a beep nor breaks one up.
// Without a sound device, or without the files, it stays silent.
class DeviceBeep : public QObject, public QV_IMessageBeep {
 public:
  explicit DeviceBeep(QObject* parent) : QObject(parent) { Load(); }
  ~DeviceBeep() override {
    if (!thread_) return;
    thread_->Stop([this] {
      idle_.reset();
      sink_->stop();
      sink_.reset();  // before the stream it reads
    });
  }

  void MessageBeep(UINT type) override {
    BeepMixer::Sound sound = sounds_[std::size_t(Slot(type))];
    if (!thread_ || !sound) return;
    thread_->Post([this, sound = std::move(sound)] { Play(sound); });
  }
  // Opens the stream ahead of beeps to come: a running stream plays a beep
  // sooner than one that has to start first.
  void Prepare() override {
    if (thread_) thread_->Post([this] { Play(nullptr); });
  }

 private:
  void Load() {
    if (QMediaDevices::audioOutputs().isEmpty()) return;  // silence
    const char* names[] = {"asterisk", "exclamation", "hand", "default"};
    for (std::size_t i = 0; i < sounds_.size(); ++i) {
      auto wav = ReadWavSound(program_folder::File("Sound") / (std::string(names[i]) + ".wav"));
      if (!wav) continue;
      if (rate_ == 0) rate_ = wav->sampleRate;
      if (wav->sampleRate == rate_)  // one stream, one rate: the generated files share theirs
        sounds_[i] = std::make_shared<const std::vector<std::int16_t>>(std::move(wav->samples));
    }
    if (rate_ == 0) return;
    QAudioFormat format;
    format.setSampleRate(rate_);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isFormatSupported(format)) return;
    // Unbuffered: a buffered QIODevice would read 16 KiB ahead.
    stream_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    thread_ = std::make_unique<EventThread>("karv-beep");
    thread_->Run([this, &device, &format] {
      sink_ = std::make_unique<QAudioSink>(device, format);
      idle_ = std::make_unique<QTimer>();
      idle_->setSingleShot(true);
      QObject::connect(idle_.get(), &QTimer::timeout, idle_.get(), [this] { StopWhenIdle(); });
    });
  }

  // On the sound thread, like everything the mixer and the stream touch. A
  // beep starts with the next sound the device takes, a buffer's length
  // after it was asked for (a fresh stream takes about as long to start).
  void Play(const BeepMixer::Sound& sound) {
    mixer_.Add(sound);
    if (sink_->state() == QAudio::StoppedState) {
      sink_->setBufferSize(qsizetype(std::size_t(rate_) * kBufferMilliseconds / 1000 * sizeof(std::int16_t)));
      sink_->start(&stream_);
    }
    idle_->start(kIdleStopMilliseconds + int((sound ? sound->size() : 0) * 1000 / std::size_t(rate_)));
  }

  void StopWhenIdle() {
    if (mixer_.Idle())
      sink_->stop();
    else
      idle_->start(kIdleStopMilliseconds);
  }

  std::array<BeepMixer::Sound, 4> sounds_;
  int rate_ = 0;
  BeepMixer mixer_;
  MixStream stream_{mixer_};
  std::unique_ptr<EventThread> thread_;  // after the mixer and stream the sink reads
  std::unique_ptr<QAudioSink> sink_;     // made and destroyed on thread_, with idle_
  std::unique_ptr<QTimer> idle_;
};

// The program's player: the device player is made when it is first needed,
// and belongs to the application object (it must not outlive it).
class ProgramBeep : public QV_IMessageBeep {
 public:
  void MessageBeep(UINT type) override {
    if (!made_) Prepare();
    if (device_) device_->MessageBeep(type);
  }
  void Prepare() override {
    if (!made_ && QCoreApplication::instance()) {
      made_ = true;
      device_ = new DeviceBeep(QCoreApplication::instance());
    }
    if (device_) device_->Prepare();
  }

 private:
  bool made_ = false;
  QPointer<DeviceBeep> device_;
};

QV_IMessageBeep* g_installed = nullptr;

}  // namespace

QV_IMessageBeep& MessageBeeper() {
  static ProgramBeep program;
  return g_installed ? *g_installed : program;
}

void SetMessageBeeper(QV_IMessageBeep* player) { g_installed = player; }
