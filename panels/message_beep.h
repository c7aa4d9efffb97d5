#pragma once
// The short system sounds of the alarm settings (alarm and test beeps). Every
// beep goes through one replaceable player: the program plays the four WAV
// files of the program folder's Sound/ folder, tests install a counter.
// User-interface thread only.
#include "qv_types.h"

// The sound types of the sound list, in list order.
enum QV_eBeepType : UINT {
  kBeepAsterisk = 0x40,
  kBeepExclamation = 0x30,
  kBeepHand = 0x10,
  kBeepDefault = 0,
};

class QV_IMessageBeep {
 public:
  virtual ~QV_IMessageBeep() = default;
  // Plays one sound of the given type; never blocks and never fails loudly:
  // without a sound device it stays silent.
  virtual void MessageBeep(UINT type) = 0;
  // A beep is coming: gets ready to play it at once (loads the sounds, opens
  // the device for a while), so it is as prompt as the ones that follow it.
  virtual void Prepare() {}
};

// The player in use.
QV_IMessageBeep& MessageBeeper();
// Installs player (not owned) in place of the program's own; null restores it.
void SetMessageBeeper(QV_IMessageBeep* player);
// The program's close: the program's own player ends its sound stream and
// joins its thread; later beeps of it are silent.
void CloseMessageBeeper();
