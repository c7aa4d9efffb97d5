#pragma once
// A file window's sound: the operator's pause, play and mute (user-interface
// thread), the play thread's restart at a loop or a seek, and the play
// thread's hand-over of each frame's sound ahead of its picture, one at a
// time. A restart that comes after a pause (even one the play thread decided
// on just before it) leaves the sound stopped until play is pressed again.
// After every restart, and after a mute or unmute, the sound is handed over
// again from the frame on show: a DVR sends each chunk of sound with the
// frame after its end, so the first chunk from there on covers the picture
// on show. The sound thus starts with the picture: at the file's first
// frame, behind a loop's seam, where a seek landed, where a pause stopped it
// (within the chunk that was playing) and where the picture stands as it is
// turned on again. A sound that starts late holds its picture back as long
// (PictureHold), once per start.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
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
  // Play thread, before frame `current` is shown: hands over the sound of the
  // frames from it up to `last` that have not been handed over since the
  // last restart (nothing while paused). The frames are read outside the
  // lock, so a slow disk never holds up the operator's buttons; what a
  // restart, pause or mute meanwhile made stale is dropped.
  void HandOver(int current, int last, const ReadSound& read, const PassSound& pass);
  using Clock = std::chrono::steady_clock;
  // How late the sound starts since it was last stopped; none while its
  // start is still to come (0 when none is: muted, paused, no server).
  using StartLateness = std::function<std::optional<Clock::duration>()>;
  // Play thread, before a picture: how long the picture must wait for its
  // sound, once for each start of the sound (after a restart, pause or
  // mute): how late that start is, once it is known. Before that: none while
  // sound was handed over for it, for at most `patience` from that hand-over
  // (the picture waits for it to start), and 0 after. Asked under the lock
  // that every stop of the sound takes, so a start's lateness is never taken
  // for a later one.
  std::optional<Clock::duration> PictureHold(const StartLateness& late, Clock::duration patience);

 private:
  // A restart, pause or mute: the sound is handed over afresh, and starts anew.
  void ChangedLocked();

  // Held across the audio window's calls. These wait on no peer and no slow
  // work, only for other threads' short holds of two locks: stopping the
  // sound takes the sound library's lock (its thread holds it through each
  // callback) and the audio thread's output lock (held across a stream's
  // start, which never waits on the server either). So the hold stays short.
  std::mutex m_Lock;
  bool m_bPaused = false;    // guarded by m_Lock
  int m_nNextFrame = -1;     // first frame still to hand over; -1: the one on show (guarded)
  std::uint64_t m_nSerial = 1;  // grows with each change above but the hand-over's own (guarded)
  bool m_bHandedOver = false;  // sound was handed over since the last change (guarded)
  Clock::time_point m_HandedOverAt;  // when it first was (guarded)
  std::uint64_t m_nWaitedSerial = 0;  // the last change whose start the picture waited for (guarded)
  std::vector<std::vector<std::uint8_t>> m_Sounds;  // play thread only: the frames being handed over
};
