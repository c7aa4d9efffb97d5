#include "window/file_sound_gate.h"

#include <algorithm>

#include "window/wave_link.h"

void FileSoundGate::Pause(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  m_bPaused = true;
  m_nNextFrame = -1;
  wave_link::StopSound(wave);
}

void FileSoundGate::Play(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  m_bPaused = false;
  m_nNextFrame = -1;
  wave_link::SetFile(wave);
}

void FileSoundGate::EndPause() {
  std::lock_guard lock(m_Lock);
  m_bPaused = false;
}

void FileSoundGate::Restart(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  m_nNextFrame = -1;
  // The pause already emptied the sound; play starts it afresh.
  if (m_bPaused) return;
  wave_link::StopSound(wave);
  wave_link::SetFile(wave);
}

void FileSoundGate::HandOver(int current, int last, const ReadSound& read, const PassSound& pass) {
  std::lock_guard lock(m_Lock);
  if (m_bPaused) return;
  const int first = m_nNextFrame < 0 ? current : std::max(m_nNextFrame, current);
  for (int f = first; f <= last; ++f) {
    if (read(f, m_Sound)) pass(m_Sound.data(), int(m_Sound.size()));
  }
  m_nNextFrame = std::max(first, last + 1);
}
