#include "message_beep.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <array>

#include "program_folder.h"

namespace {

// Plays the generated WAV files with QSoundEffect. The effects are made at
// the first beep, only when the system has a sound output at all, and belong
// to the application object (they must not outlive it).
class SoundEffectBeep : public QV_IMessageBeep {
 public:
  void MessageBeep(UINT type) override {
    if (!ready_) Load();
    QSoundEffect* effect = effects_[Slot(type)];
    if (effect) effect->play();  // a beep still playing starts again
  }

 private:
  static int Slot(UINT type) {
    switch (type) {
      case kBeepAsterisk: return 0;
      case kBeepExclamation: return 1;
      case kBeepHand: return 2;
      default: return 3;
    }
  }

  void Load() {
    ready_ = true;
    if (!QCoreApplication::instance() || QMediaDevices::audioOutputs().isEmpty()) return;  // silence
    const char* names[] = {"asterisk", "exclamation", "hand", "default"};
    for (int i = 0; i < 4; ++i) {
      const auto file = program_folder::File("Sound") / (std::string(names[i]) + ".wav");
      effects_[i] = new QSoundEffect(QCoreApplication::instance());
      effects_[i]->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    }
  }

  bool ready_ = false;
  std::array<QPointer<QSoundEffect>, 4> effects_;
};

QV_IMessageBeep* g_installed = nullptr;

}  // namespace

QV_IMessageBeep& MessageBeeper() {
  static SoundEffectBeep program;
  return g_installed ? *g_installed : program;
}

void SetMessageBeeper(QV_IMessageBeep* player) { g_installed = player; }
