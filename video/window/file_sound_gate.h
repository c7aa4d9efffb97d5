#pragma once
// A file window's sound changes, one at a time: the operator's pause and
// play (user-interface thread) and the play thread's restart at a loop or a
// seek. A restart that comes after a pause (even one the play thread decided
// on just before it) leaves the sound stopped until play is pressed again.
#include <mutex>

class QV_cWaveWnd;

class FileSoundGate {
 public:
  // Stops the sound and holds off restarts until Play or EndPause.
  void Pause(QV_cWaveWnd* wave);
  // Ends a pause and starts the sound again from scratch.
  void Play(QV_cWaveWnd* wave);
  // Ends a pause without touching the sound (the window is closing).
  void EndPause();
  // Play thread: drops the sound queued so far and starts again, unless paused.
  void Restart(QV_cWaveWnd* wave);

 private:
  // Held across the audio window's calls: they never wait on another thread
  // (the sound device's part is queued), so the hold stays short.
  std::mutex m_Lock;
  bool m_bPaused = false;  // guarded by m_Lock
};
