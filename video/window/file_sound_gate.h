#pragma once
// A file window's sound: the operator's pause, play and mute (user-interface
// thread), the play thread's restart at a loop or a seek, and the play
// thread's hand-over of each frame's sound ahead of its picture, one at a
// time. A restart that comes after a pause (even one the play thread decided
// on just before it) leaves the sound stopped until play is pressed again.
// After every restart, and after a mute or unmute, the sound is handed over
// again from the sound that goes with the frame on show (the last frame at or
// before it that carries sound, whose sound covers it), so it starts with the
// picture: at the file's first frame, behind a loop's seam, where a seek
// landed, where a pause stopped it (within the chunk that was playing) and
// where the picture stands as it is turned on again.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class QV_cWaveWnd;

class FileSoundGate {
 public:
  // Reads frame f's sound into out; false when the frame has none.
  using ReadSound = std::function<bool(int f, std::vector<std::uint8_t>& out)>;
  // Hands frame f's sound over to the audio window.
  using PassSound = std::function<void(int f, const std::uint8_t* bytes, int length)>;

  // Stops the sound and holds off restarts and hand-overs until Play or EndPause.
  void Pause(QV_cWaveWnd* wave);
  // Ends a pause and starts the sound again from scratch.
  void Play(QV_cWaveWnd* wave);
  // Ends a pause without touching the sound (the window is closing).
  void EndPause();
  // The control bar's mute button.
  void SetMute(QV_cWaveWnd* wave, int mute);
  // Play thread: drops the sound queued so far and starts again, unless paused.
  void Restart(QV_cWaveWnd* wave);
  // Play thread, before frame `current` is shown: hands over the sound of
  // the frames up to `last` that have not been handed over since the last
  // restart (nothing while paused); after a restart from the frame on show,
  // or the last of the `span` frames before it that carries sound. The
  // frames are read outside the lock, so a slow disk never holds up the
  // operator's buttons; what a restart, pause or mute meanwhile made stale is
  // dropped.
  void HandOver(int current, int last, int span, const ReadSound& read, const PassSound& pass);

 private:
  // Held across the audio window's calls. These wait on no peer and no slow
  // work, only for other threads' short holds of two locks: stopping the
  // sound takes the sound library's lock (its thread holds it through each
  // callback) and the audio thread's output lock (held across a stream's
  // start, which never waits on the server either). So the hold stays short.
  std::mutex m_Lock;
  bool m_bPaused = false;    // guarded by m_Lock
  int m_nNextFrame = -1;     // first frame still to hand over; -1: the one on show (guarded)
  std::uint64_t m_nSerial = 0;  // grows with each change above but the hand-over's own (guarded)
  std::vector<std::vector<std::uint8_t>> m_Sounds;  // play thread only: the frames being handed over
};
