#include "audio/QV_cWaveWnd.h"

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "qv_messages.h"

QV_cWaveWnd::QV_cWaveWnd(QWidget* parent) : QWidget(parent) {
  hide();
  m_ServerCheck.setInterval(kServerCheckMilliseconds);
  QObject::connect(&m_ServerCheck, &QTimer::timeout, this, [this] { CheckSoundServer(); });
  // Another site's receive thread may be asking the current site about its
  // sound while the site database frees it.
  QV_cUserInfo::AddGoneListener(this, [this](QV_cUserInfo* site) {
    std::lock_guard lock(m_SiteLock);
    QV_cUserInfo* gone = site;
    m_pCurrentSite.compare_exchange_strong(gone, nullptr);
  });
}

QV_cWaveWnd::~QV_cWaveWnd() {
  QV_cUserInfo::RemoveGoneListener(this);
  Close();
}

void QV_cWaveWnd::Init(int* mute) {
  m_pMute = mute;
  if (mute) m_nMute = *mute;
  m_pCurrentSite = nullptr;
  m_bFileMode = false;
  if (!m_bJoined) {
    OnInitDialog();
    m_bJoined = true;
  }
  // The volume is taken from the shared setting on every pass of the sound
  // thread, so a change on the control bar is heard at once.
  if (!m_pPlayer) {
    m_pPlayer = std::make_unique<AudioPlayer>([] { return QV_cUserInfo::GetVolumn(); });
    m_ServerCheck.start();
  }
}

void QV_cWaveWnd::CheckSoundServer() {
  m_nServerMissing = m_pPlayer && m_pPlayer->WaitsForServer() ? m_nServerMissing + 1 : 0;
  if (m_nServerMissing < 2) return;
  m_ServerCheck.stop();
  QV_cUserDB::ShowNotice(QV_cMultiLanguage::GetTrans(
      "No sound server is running, so the sound cannot be heard. It is heard as soon as a sound server runs."));
}

LRESULT QV_cWaveWnd::SetAudioData(WPARAM header, LPARAM bytes) {
  const auto* h = FromParam<const QV_sAudioData>(header);
  const auto* audio = FromParam<const std::uint8_t>(bytes);
  if (!m_pPlayer || !h || !audio) return 0;
  if (!m_bFileMode) {
    std::lock_guard lock(m_SiteLock);
    QV_cUserInfo* site = m_pCurrentSite;
    if (!site) return 0;
    int playback = 0;
    const int channel = site->GetnEchoCh(&playback);
    const int id = playback ? h->id - QV_cUserInfo::kPlaybackSel : h->id;
    if (channel != h->channel || id != site->GetID()) return 0;
  }
  if (h->length <= 0) return 0;
  using Clock = AudioPlayer::Clock;
  const Clock::time_point now = Clock::now();
  Clock::time_point moment = now + std::chrono::milliseconds(kFileLeadMilliseconds);
  Clock::duration delay{};
  if (h->moment != 0) {
    moment = Clock::time_point(Clock::duration(h->moment));
    delay = Clock::duration(h->delay);
  } else if (!m_bFileMode) {
    moment = now - AudioPlayer::SoundLength(h->length);
    delay = std::chrono::milliseconds(kPictureDelayMilliseconds);
  }
  if (!m_bFileMode) delay += std::chrono::milliseconds(kBehindPictureMilliseconds);
  m_pPlayer->SetAudioData(audio, h->length, moment, delay);
  return 0;
}

LRESULT QV_cWaveWnd::OnSetUserInfo(WPARAM site, LPARAM choice) {
  auto* info = FromParam<QV_cUserInfo>(site);
  if (!info || !choice || info->m_bEchoResult == 0) return 0;
  StopSound(0, 1);
  int playback = 0;
  if (info->GetnEchoCh(&playback) >= 0) {
    m_pCurrentSite = info;
    StartPlaying();
  }
  return 0;
}

void QV_cWaveWnd::StartPlaying() {
  if (!m_pPlayer || m_nMute) return;
  m_pPlayer->SetFollowOn(m_bFileMode);
  m_pPlayer->Play();
  // SetMute stores the flag before it stops the sound: a mute pressed while
  // this started (a play thread restarting file sound) may have stopped it
  // too early, so the flag is looked at again.
  if (m_nMute) m_pPlayer->StopSound();
}

void QV_cWaveWnd::SetFile() {
  StopSound(0, 1);
  m_bFileMode = true;
  StartPlaying();
}

void QV_cWaveWnd::SetMute(int m) {
  if (m == m_nMute) return;
  m_nMute = m;
  if (m_pMute) *m_pMute = m;
  if (m) {
    StopSound(0, 0);
  } else if (m_pCurrentSite || m_bFileMode) {
    StartPlaying();
  }
}

int QV_cWaveWnd::SetMute() {
  SetMute(m_nMute ? 0 : 1);
  return m_nMute;
}

void QV_cWaveWnd::StopSound(int notify, int reset) {
  if (reset) {
    m_pCurrentSite = nullptr;
    m_bFileMode = false;
  }
  if (m_pPlayer) m_pPlayer->StopSound();
  if (notify) QV_cUserDB::SetChoiceSel(-1);
}

int QV_cWaveWnd::SetVolumn(int v) {
  return m_pPlayer ? m_pPlayer->SetVolumn(v) : AudioPlayer::AttenuationFor(v);
}

void QV_cWaveWnd::Close() {
  // The player itself stays until the window is deleted: a video window's
  // play thread may still hand over sound, which a closed player ignores.
  m_ServerCheck.stop();
  if (m_pPlayer) {
    m_pPlayer->Close();
    StopSound(0, 1);
  }
  if (m_bJoined) {
    DeleteWnd();
    m_bJoined = false;
  }
}

LRESULT QV_cWaveWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_AUDIO_DATA: return SetAudioData(wParam, lParam);
    case UM_SELECT_AUDIO: return OnSetUserInfo(wParam, lParam);
    default: return 0;
  }
}
