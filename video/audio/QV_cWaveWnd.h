#pragma once
// The audio window: plays the sound of one video stream at a time. The grid
// view owns one for every site and the operator picks the site and channel
// heard (UM_SELECT_AUDIO); the backup player owns one for its file and plays
// whatever sound arrives (file mode). A hidden widget on the bus; the sound
// itself is decoded and played by its AudioPlayer.
#include <QWidget>
#include <atomic>
#include <memory>

#include "QV_cRegedit.h"
#include "audio/audio_player.h"

class QV_cUserInfo;

class QV_cWaveWnd : public QWidget, public QV_cRegedit {
 public:
  explicit QV_cWaveWnd(QWidget* parent = nullptr);
  ~QV_cWaveWnd() override;

  // Set-up on the user-interface thread: mute points to the owner's mute
  // flag (shared, not owned; null keeps a flag of this window's own). Joins
  // the bus and opens the sound device when there is one.
  void Init(int* mute);

  // UM_AUDIO_DATA and direct calls from the video windows (any thread):
  // header is a QV_sAudioData*, bytes the frame's IMA ADPCM audio. Queued only
  // when it belongs to the chosen site and channel, or in file mode.
  LRESULT SetAudioData(WPARAM header, LPARAM bytes);
  // UM_SELECT_AUDIO: site is a QV_cUserInfo*, choice a QPoint* {mode, channel}.
  LRESULT OnSetUserInfo(WPARAM site, LPARAM choice);

  // File mode: plays every sound it is given.
  void SetFile();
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
  int Muted() const { return m_pMute ? *m_pMute : m_nOwnMute; }
  void StartPlaying();

  std::unique_ptr<AudioPlayer> m_pPlayer;
  std::atomic<QV_cUserInfo*> m_pCurrentSite{nullptr};
  std::atomic<bool> m_bFileMode{false};
  int* m_pMute = nullptr;
  int m_nOwnMute = 0;
  bool m_bJoined = false;
};
