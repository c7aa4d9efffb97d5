// Playback started from an event (by the DVR's identity code) and the
// questions the main frame asks about playback and live windows.
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "event_time.h"
#include "operator_rights.h"
#include "qv_messages.h"

void QV_cUpdateData::PlaySearch(const QString& code, const QString& time, int mask) {
  StartPlayback(code, time, mask);
}

void QV_cUpdateData::PlaySearch(const QString& code, const QString& time) { StartPlayback(code, time, -1); }

void QV_cUpdateData::StartPlayback(const QString& code, const QString& time, int mask) {
  const auto when = ParseEventTime(time);
  if (!when || !m_pUserDB) return;
  std::shared_ptr<QV_cUserInfo> found;
  for (auto& site : Sites()) {
    if (site->m_strNID == code) {
      found = std::move(site);
      break;
    }
  }
  // Nothing up (status 0, or -1: its host did not resolve): nothing to play from.
  if (!found || found->m_bPlayBack || found->GetStatus() <= 0 || !RequireLogOn()) return;
  QV_cUserInfo& site = *found;
  QV_cUserDB::QVMessage(UM_BUSY_BEGIN, 0, 0);
  if (mask < 0) {
    site.Set264_Search_Apply_ch();
  } else {
    site.Set264_Search_Apply_ch(mask);
  }
  {
    std::lock_guard lock(site.m_cs);
    site.m_stPlayTime = {.wYear = when->year, .wMonth = when->month, .wDay = when->day,
                         .wHour = when->hour, .wMinute = when->minute, .wSecond = 0, .wMilliseconds = 0};
  }
  site.m_nStartHour = when->hour;
  site.m_nStartMinute = when->minute;
  site.m_nStartSecond = 0;
  site.m_bShowPlayDate = 1;
  if (site.GetStatus() < 10) {
    // The search connection starts the playback once it is logged in.
    site.m_bPendingPlay = 1;
    site.Connect(2);
    if (site.m_nPending != 2 && site.GetStatus() < 10) {
      // Refused (another connection of the DVR is still being opened).
      site.m_bPendingPlay = 0;
      QV_cUserDB::QVMessage(UM_BUSY_END, 0, 0);
    }
  } else if (mask >= 0) {
    site.StartPlayBack();
  } else {
    // Only the time and channels were to be stored: nothing is under way.
    QV_cUserDB::QVMessage(UM_BUSY_END, 0, 0);
  }
  // After the start: the search tab asks for that day's maps only when no
  // playback is under way or waiting.
  QV_cUserDB::QVMessage(UM_PLAY_TIME_STORED, AsWParam(&site), 0);
}

int QV_cUpdateData::GetShowMenu(const QString& code) const {
  for (const auto& site : Sites()) {
    // Status -1 (host not resolved) has nothing up to play back from either.
    if (site->m_strNID == code) return site->GetStatus() > 0 && !site->m_bPlayBack ? 1 : 0;
  }
  return 0;
}

QV_cUserInfo* QV_cUpdateData::GetFocusPlayer(const MessageWindow* wnd) const {
  if (!wnd) return nullptr;
  for (int i = 0; QV_cUserInfo* site = GetInfo_s(i); ++i) {
    const int status = site->GetStatus();
    if (status != 4 && status != 14) continue;
    for (int n = 0; n < site->GetLimitCh(); ++n) {
      if (site->Get264_Live(n) == wnd) return site;
    }
  }
  return nullptr;
}
