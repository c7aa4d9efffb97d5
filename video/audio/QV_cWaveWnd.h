#pragma once
// The audio window: plays the sound of one video stream at a time. The grid
// view owns one for every site and the operator picks the site and channel
// heard (UM_SELECT_AUDIO); the backup player owns one for its file and plays
// whatever sound arrives (file mode). A hidden widget on the bus; the sound
// itself is decoded and played by its AudioPlayer.
//
// When the sound chosen finds no sound server, the operator is told, once
// in the window's life (the sound is heard as soon as a server runs).
//
// Video windows hand it sound from their own threads: every video window
// bound with QV_c264Wnd::SetWaveWnd must be unbound (SetWaveWnd(nullptr))
// before this window is closed or deleted.
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <memory>

#include "QV_cRegedit.h"
#include "audio/audio_player.h"

class QV_cUserInfo;

class QV_cWaveWnd : public QWidget, public QV_cRegedit {
 public:
  explicit QV_cWaveWnd(QWidget* parent = nullptr);
  ~QV_cWaveWnd() override;

  // Set-up on the user-interface thread: mute points to the owner's mute
  // flag (not owned; null keeps the current one). The window starts from its
  // value and writes every change back to it on the user-interface thread;
  // the play threads read only the window's own copy. Joins the bus and
  // opens the sound device when there is one.
  void Init(int* mute);

  // Live sound that does not say when it is due is heard this long after it
  // arrives, less its own length (a DVR sends a chunk once it is complete):
  // about when a stream window shows the picture of the same moment.
  static constexpr int kPictureDelayMilliseconds = 500;
  // Live sound is aimed this much after its picture reaches the window
  // system: sound ahead of its picture is noticed from about 45 ms, behind it
  // only from about 125 ms. The buffer holds sound within -30/+60 ms of its
  // due (PcmFifo), so a picture shown when expected hears its sound 15 to
  // 105 ms after it. The room is on the early side: a busy machine paints a
  // picture later than its delay so far foretold, while sound later than
  // the buffer's ceiling is trimmed back.
  static constexpr int kBehindPictureMilliseconds = 45;
  // A file's sound that does not say when it is due is heard this long after
  // it is handed over.
  static constexpr int kFileLeadMilliseconds = 200;
  // How often the sound is looked at for a missing sound server.
  static constexpr int kServerCheckMilliseconds = 2000;

  // UM_AUDIO_DATA and direct calls from the video windows (any thread):
  // header is a QV_sAudioData*, bytes the frame's IMA ADPCM audio. Queued only
  // when it belongs to the chosen site and channel, or in file mode.
  LRESULT SetAudioData(WPARAM header, LPARAM bytes);
  // UM_SELECT_AUDIO: site is a QV_cUserInfo*, choice a QPoint* {mode, channel}.
  LRESULT OnSetUserInfo(WPARAM site, LPARAM choice);

  // File mode: plays every sound it is given (any thread: a file window's
  // play thread restarts its sound at the end of the file and after a seek).
  void SetFile();
  // User-interface thread.
  void SetMute(int m);
  int SetMute();  // toggles; returns the new flag
  // Stops the sound and empties its buffers; reset also forgets the site and
  // file mode, notify clears the selected video window.
  void StopSound(int notify, int reset);
  // Volume 0..100; returns the attenuation set (hundredths of a decibel).
  int SetVolumn(int v);
  // Ends the sound thread and leaves the bus. The owner then deletes the window.
  void Close();

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  QV_cUserInfo* CurrentSite() const { return m_pCurrentSite; }
  bool IsFileMode() const { return m_bFileMode; }
  const AudioPlayer* Player() const { return m_pPlayer.get(); }

 private:
  // Starts the sound unless muted; safe against a mute pressed meanwhile.
  void StartPlaying();
  // One look whether sound waits for a sound server; a wait seen at two
  // looks in a row is told.
  void CheckSoundServer();

  QTimer m_ServerCheck;  // stops once the operator was told
  int m_nServerMissing = 0;

  std::unique_ptr<AudioPlayer> m_pPlayer;
  std::atomic<QV_cUserInfo*> m_pCurrentSite{nullptr};
  // Held while a receive thread asks the current site about its sound, and
  // while a site that is being destroyed is dropped.
  std::mutex m_SiteLock;
  std::atomic<bool> m_bFileMode{false};
  std::atomic<int> m_nMute{0};
  int* m_pMute = nullptr;  // the owner's copy; user-interface thread only
  bool m_bJoined = false;
};
