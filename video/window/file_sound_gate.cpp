#include "window/file_sound_gate.h"

#include "window/wave_link.h"

void FileSoundGate::Pause(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  m_bPaused = true;
  wave_link::StopSound(wave);
}

void FileSoundGate::Play(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  m_bPaused = false;
  wave_link::SetFile(wave);
}

void FileSoundGate::EndPause() {
  std::lock_guard lock(m_Lock);
  m_bPaused = false;
}

void FileSoundGate::Restart(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  // The pause already emptied the sound; play starts it afresh.
  if (m_bPaused) return;
  wave_link::StopSound(wave);
  wave_link::SetFile(wave);
}
