/*
 * Keeps a file window's sound in step with its pictures. Every pause, play, mute or restart bumps
 * a serial and forgets what was handed over, so HandOver starts again from the frame on show.
 * PictureHold lets each such start hold the picture back once. HandOver reads frames outside the
 * lock and passes them only if the serial has not moved meanwhile.
 */
#include "window/file_sound_gate.h"

#include <algorithm>

#include "window/wave_link.h"

void FileSoundGate::ChangedLocked() {
  m_nNextFrame = -1;
  m_bHandedOver = false;
  ++m_nSerial;
}

void FileSoundGate::Pause(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  m_bPaused = true;
  ChangedLocked();
  wave_link::StopSound(wave);
}

void FileSoundGate::Play(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  m_bPaused = false;
  ChangedLocked();
  wave_link::SetFile(wave);
}

void FileSoundGate::EndPause() {
  std::lock_guard lock(m_Lock);
  m_bPaused = false;
}

void FileSoundGate::SetMute(QV_cWaveWnd* wave, int mute) {
  std::lock_guard lock(m_Lock);
  // Sound handed over while muted was dropped: what is handed over next
  // starts from the picture.
  ChangedLocked();
  wave_link::SetMute(wave, mute);
}

void FileSoundGate::Restart(QV_cWaveWnd* wave) {
  std::lock_guard lock(m_Lock);
  // The change is recorded even while paused, so hand-overs after Play start from the frame on
  // show.
  ChangedLocked();
  // The pause already emptied the sound; play starts it afresh.
  if (m_bPaused) return;
  wave_link::StopSound(wave);
  wave_link::SetFile(wave);
}

void FileSoundGate::HandOver(int current, int last, const ReadSound& read, const PassSound& pass) {
  int first = 0;
  std::uint64_t serial = 0;
  {
    std::lock_guard lock(m_Lock);
    if (m_bPaused) return;
    // After a change this is the frame on show; otherwise it is the next frame not yet handed
    // over, never behind current. For example, next 40 and current 35 give 40.
    first = m_nNextFrame < 0 ? current : std::max(m_nNextFrame, current);
    serial = m_nSerial;
  }
  // Zero once everything up to last was handed over; first 40 and last 45 give 6 frames.
  const int count = std::max(0, last - first + 1);
  // The buffers only grow and are reused between calls; only the play thread touches them, so no
  // lock is needed.
  if (m_Sounds.size() < std::size_t(count)) m_Sounds.resize(std::size_t(count));
  for (int i = 0; i < count; ++i)
    if (!read(first + i, m_Sounds[std::size_t(i)])) m_Sounds[std::size_t(i)].clear();

  std::lock_guard lock(m_Lock);
  if (m_nSerial != serial) return;  // the next hand-over starts afresh from the frame on show
  for (int i = 0; i < count; ++i) {
    const std::vector<std::uint8_t>& sound = m_Sounds[std::size_t(i)];
    if (sound.empty()) continue;
    pass(first + i, sound.data(), int(sound.size()));
    // Only the first hand-over since a change is timed; PictureHold's patience counts from it.
    if (!m_bHandedOver) m_HandedOverAt = Clock::now();
    m_bHandedOver = true;
  }
  // The max keeps the next frame from moving backwards when first is already past last.
  m_nNextFrame = std::max(first, last + 1);
}

std::optional<FileSoundGate::Clock::duration> FileSoundGate::PictureHold(const StartLateness& startLateness,
                                                                         Clock::duration patience) {
  std::lock_guard lock(m_Lock);
  // No hold when this start has already been waited for or no sound was handed over since the
  // change.
  if (m_nWaitedSerial == m_nSerial || !m_bHandedOver) return Clock::duration{};
  if (const auto late = startLateness()) {
    m_nWaitedSerial = m_nSerial;
    return late;
  }
  // Within patience of the hand-over the picture keeps waiting; after that it goes on with no
  // hold.
  if (Clock::now() - m_HandedOverAt < patience) return std::nullopt;
  return Clock::duration{};
}
