#include "message_beep.h"

#include <QCoreApplication>
#include <QPointer>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "beep_mixer.h"
#include "program_folder.h"
#include "sound_stream.h"
#include "wav_sound.h"

namespace {

// What the sound server holds ahead of the speaker for the beeps: a beep is
// heard about this long after it is asked for, and the device's thread may
// be this late with a refill before a beep breaks up.
constexpr int kBufferMilliseconds = 150;
// After this long without a beep the stream stops, so an idle program keeps
// no sound stream open.
constexpr int kIdleStopMilliseconds = 3000;

int Slot(UINT type) {
  switch (type) {
    case kBeepAsterisk: return 0;
    case kBeepExclamation: return 1;
    case kBeepHand: return 2;
    default: return 3;
  }
}

// Plays the program folder's four sound files through one sound stream of
// their own format, mixed, so beeps that come close together all sound
// whole. The stream's own thread mixes: a busy user-interface thread neither
// delays a beep nor breaks one up. Without a sound server, or without the
// files, it stays silent; a server that comes back is used again.
class DeviceBeep : public QObject, public QV_IMessageBeep {
 public:
  explicit DeviceBeep(QObject* parent) : QObject(parent) { Load(); }

  void MessageBeep(UINT type) override {
    BeepMixer::Sound sound = sounds_[std::size_t(Slot(type))];
    if (stream_ && sound) Play(sound);
  }
  // Opens the stream ahead of beeps to come, so each of a series is heard
  // the same time after it is asked for: a stream that has to start first
  // takes its own time (a sound server may have to wake its device).
  void Prepare() override {
    if (stream_) Play(nullptr);
  }

 private:
  void Load() {
    const char* names[] = {"asterisk", "exclamation", "hand", "default"};
    for (std::size_t i = 0; i < sounds_.size(); ++i) {
      auto wav = ReadWavSound(program_folder::File("Sound") / (std::string(names[i]) + ".wav"));
      if (!wav) continue;
      if (rate_ == 0) rate_ = wav->sampleRate;
      if (wav->sampleRate == rate_)  // one stream, one rate: the generated files share theirs
        sounds_[i] = std::make_shared<const std::vector<std::int16_t>>(std::move(wav->samples));
    }
    if (rate_ == 0) return;
    stream_ = std::make_unique<SoundStream>(
        "karv-beep", rate_, 1, kBufferMilliseconds,
        [this](std::uint8_t* data, std::size_t size, SoundStream::Clock::time_point) { return Mix(data, size); });
  }

  // A beep starts with the next sound the server takes, a buffer's length
  // after it was asked for (a fresh stream takes about as long to start).
  void Play(const BeepMixer::Sound& sound) {
    // Whatever a stream that the sound server ended left unplayed is no
    // longer due; and a beep that cannot start now is lost, not kept to
    // sound later, all at once, with every other such beep. The stream is
    // asked outside the mixer's lock, which its thread takes inside its own.
    const bool wasPlaying = stream_->IsPlaying();
    {
      std::lock_guard lock(mixLock_);
      if (!wasPlaying) mixer_ = BeepMixer();
      mixer_.Add(sound);
      idleSamples_ = 0;  // a beep, or one to come soon: the stream stays open for a while
    }
    if (stream_->Start()) return;  // also keeps an idle stream that was about to end
    std::lock_guard lock(mixLock_);
    mixer_ = BeepMixer();
  }

  // The server's read, on the stream's thread: the mix; the stream ends once
  // it has been idle long enough.
  bool Mix(std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(mixLock_);
    const std::size_t count = size / sizeof(std::int16_t);
    samples_.resize(count);
    mixer_.Mix(samples_.data(), count);
    std::memcpy(data, samples_.data(), count * sizeof(std::int16_t));
    std::memset(data + count * sizeof(std::int16_t), 0, size % sizeof(std::int16_t));
    idleSamples_ = mixer_.Idle() ? idleSamples_ + count : 0;
    return idleSamples_ < std::size_t(rate_) * kIdleStopMilliseconds / 1000;
  }

  std::array<BeepMixer::Sound, 4> sounds_;
  int rate_ = 0;
  // Held by the mix (the stream's thread) and by a beep asked for; never
  // while waiting on the sound server (the stream's calls do not wait).
  std::mutex mixLock_;
  BeepMixer mixer_;
  std::vector<std::int16_t> samples_;
  std::size_t idleSamples_ = 0;  // silence read since the last beep or Prepare
  std::unique_ptr<SoundStream> stream_;  // after what its reads touch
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
  // The device player goes, with its stream's thread; none is made again.
  void Close() {
    made_ = true;
    delete device_.data();
  }

 private:
  bool made_ = false;
  QPointer<DeviceBeep> device_;
};

QV_IMessageBeep* g_installed = nullptr;

ProgramBeep& Program() {
  static ProgramBeep program;
  return program;
}

}  // namespace

QV_IMessageBeep& MessageBeeper() { return g_installed ? *g_installed : Program(); }

void SetMessageBeeper(QV_IMessageBeep* player) { g_installed = player; }

void CloseMessageBeeper() { Program().Close(); }
