// The site's own small logic: channel flags and lookups, sound and PTZ
// questions, recording flags, volume, editing and the status arithmetic.
#include "QV_cUserInfo.h"

#include <algorithm>
#include <map>

#include "QV_cUserDB.h"
#include "qv_messages.h"
#include "site_text.h"
#include "ui_thread.h"

namespace {

// Every live site, so a window that goes can unbind itself from all of them,
// and the holders of plain site pointers told when one goes.
struct SiteRegistry {
  std::mutex mutex;
  std::vector<QV_cUserInfo*> sites;
  // Keyed by the holder's chosen pointer. Adding under the same key again replaces the earlier
  // listener.
  std::map<const void*, std::function<void(QV_cUserInfo*)>> goneListeners;
};

SiteRegistry& Registry() {
  static SiteRegistry registry;
  return registry;
}

}  // namespace

void QV_cUserInfo::AddGoneListener(const void* key, std::function<void(QV_cUserInfo*)> listener) {
  std::lock_guard lock(Registry().mutex);
  Registry().goneListeners[key] = std::move(listener);
}

void QV_cUserInfo::RemoveGoneListener(const void* key) {
  std::lock_guard lock(Registry().mutex);
  Registry().goneListeners.erase(key);
}

// The registry mutex is held for the whole walk. A site's destructor removes it under the same
// mutex, so no site can be freed partway through. Only a window that is also a QV_IFrameSink can
// have been placed in the sink slots.
void QV_cUserInfo::UnbindWindow(MessageWindow* w) {
  if (!w) return;
  auto* sink = dynamic_cast<QV_IFrameSink*>(w);
  std::lock_guard lock(Registry().mutex);
  for (QV_cUserInfo* site : Registry().sites) {
    if (sink) {
      site->m_LiveSinks.Remove(sink);
      site->m_SearchSinks.Remove(sink);
    }
    for (std::atomic<MessageWindow*>* windows : {site->m_pLiveWnd, site->m_pSearchWnd}) {
      for (int ch = 0; ch < kMaxChannel; ++ch) {
        MessageWindow* expected = w;
        // A slot is cleared only if it still holds w, so a slot already rebound to another window
        // keeps that window.
        windows[ch].compare_exchange_strong(expected, nullptr);
      }
    }
  }
}

QV_cUserInfo::QV_cUserInfo(QV_cUserDB* db, int id) : m_pUserDB(db), m_nID(id) {
  {
    std::lock_guard lock(Registry().mutex);
    Registry().sites.push_back(this);
  }
  // A new site starts with every live and playback channel enabled, sound off, and no windows
  // bound.
  for (int ch = 0; ch < kMaxChannel; ++ch) {
    m_bLive[ch] = 1;
    m_bLiveEcho[ch] = 0;
    m_bSearch[ch] = 1;
    m_bSearchEcho[ch] = 0;
    m_pLiveWnd[ch] = nullptr;
    m_pSearchWnd[ch] = nullptr;
  }
  for (auto& count : m_nTestCount) count = 0;
}

QV_cUserInfo::~QV_cUserInfo() {
  {
    std::lock_guard lock(Registry().mutex);
    std::erase(Registry().sites, this);
    // Listeners run with the registry mutex held, so a listener must not call AddGoneListener,
    // RemoveGoneListener or UnbindWindow. The site is already out of the list by then.
    for (auto& [key, listener] : Registry().goneListeners) listener(this);
  }
  EndWorkers();
}

int QV_cUserInfo::GetLimitCh() const { return sitetext::ToInt(m_strKind) == 3 ? 16 : 4; }

// Bit ch is set for each enabled channel below the limit. For example, a 4-channel kind with flags
// 1, 0, 1, 1 gives 0b1101 = 13.
int QV_cUserInfo::GetVideoCh(int sel) const {
  const auto* flags = Flags(sel);
  int mask = 0;
  for (int ch = 0; ch < GetLimitCh(); ++ch) {
    if (flags[ch]) mask |= 1 << ch;
  }
  return mask;
}

int QV_cUserInfo::GetVideoChCount(int sel) const {
  const auto* flags = Flags(sel);
  int count = 0;
  for (int ch = 0; ch < GetLimitCh(); ++ch) count += flags[ch] ? 1 : 0;
  return count;
}

// With channels 0, 2 and 3 enabled, n = 1 gives 2, while n = 3 finds too few and gives the limit,
// 4.
int QV_cUserInfo::GetChID(int sel, int n) const {
  const auto* flags = Flags(sel);
  const int limit = GetLimitCh();
  int count = 0;
  for (int ch = 0; ch < limit; ++ch) {
    if (flags[ch] && ++count == n + 1) return ch;
  }
  return limit;
}

int QV_cUserInfo::GetValidCh(int sel, int n) const {
  const int ch = GetChID(sel, n);
  return ch < GetLimitCh() ? ch : -1;
}

int QV_cUserInfo::GetMaxChID() const {
  for (int ch = GetLimitCh() - 1; ch >= 0; --ch) {
    if (m_bSearch[ch]) return ch;
  }
  return -1;
}

// With a limit of 4 and only channel 1 enabled, ch = 3 checks 3, 0 and then 1, and returns 1. A ch
// out of range starts the search at 0.
int QV_cUserInfo::GetNextChID(int ch) const {
  const int limit = GetLimitCh();
  const int start = (ch < 0 || ch >= limit) ? 0 : ch;
  for (int k = 0; k < limit; ++k) {
    const int c = (start + k) % limit;
    if (m_bSearch[c]) return c;
  }
  return -1;
}

// Bits from 16 up are ignored. Bits at or above GetLimitCh() are stored but never counted.
void QV_cUserInfo::Set264_Search_Apply_ch(int mask) {
  for (int ch = 0; ch < kMaxChannel; ++ch) m_bSearch[ch] = (mask >> ch) & 1;
}

void QV_cUserInfo::Set264_Search_Apply_ch() {
  for (auto& flag : m_bSearch) flag = 1;
}

MessageWindow* QV_cUserInfo::Get264_Live(int n) const {
  if (n < 0 || n >= GetVideoChCount(0)) return nullptr;
  // n goes through the current enabled flags, so changing the flags changes which window a given n
  // returns.
  return m_pLiveWnd[GetChID(0, n)];
}

MessageWindow* QV_cUserInfo::Get264_Search(int n) const {
  if (n < 0 || n >= GetVideoChCount(kPlaybackSel)) return nullptr;
  return m_pSearchWnd[GetChID(kPlaybackSel, n)];
}

// A window that takes frames straight from the receive thread is also the
// channel's frame sink.
void QV_cUserInfo::Set264_Live(MessageWindow* w, int n) {
  if (n < 0 || n >= GetVideoChCount(0)) return;
  const int ch = GetChID(0, n);
  // dynamic_cast gives null for a window that is not a frame sink, and that clears the channel's
  // sink slot.
  m_LiveSinks.Set(ch, dynamic_cast<QV_IFrameSink*>(w));
  m_pLiveWnd[ch] = w;
}

void QV_cUserInfo::Set264_Search(MessageWindow* w, int n) {
  if (n < 0 || n >= GetVideoChCount(kPlaybackSel)) return;
  const int ch = GetChID(kPlaybackSel, n);
  m_SearchSinks.Set(ch, dynamic_cast<QV_IFrameSink*>(w));
  m_pSearchWnd[ch] = w;
}

// Channels are scanned in order, with live sound checked before playback sound on each channel.
// *playback is never set to 0, so callers must preset it.
int QV_cUserInfo::GetnEchoCh(int* playback) const {
  for (int ch = 0; ch < GetLimitCh(); ++ch) {
    if (m_bLiveEcho[ch]) return ch;
    if (m_bSearchEcho[ch]) {
      if (playback) *playback = 1;
      return ch;
    }
  }
  return -1;
}

QString QV_cUserInfo::GetEchoCh() const {
  for (int ch = 0; ch < GetLimitCh(); ++ch) {
    if (m_bLiveEcho[ch]) return QString("Audio : Live %1").arg(ch + 1);
    if (m_bSearchEcho[ch]) return QString("Audio : PB %1").arg(ch + 1);
  }
  return {};
}

int QV_cUserInfo::GetPtZf(int ch) const {
  const int status = m_nStatus;
  // Steering is possible only while the status is 4 or 14 and m_nPtzCh is not negative. The ptz
  // value is read under the camera lock.
  if (m_nPtzCh < 0 || ch < 0 || ch >= kMaxChannel || (status != 4 && status != 14)) return 0;
  QV_cUserDB::cs_EnterCamera();
  const int ptz = m_CameraInfo[ch].ptz;
  QV_cUserDB::cs_LeaveCamera();
  return ptz;
}

int QV_cUserInfo::GetPtZf() const {
  const int n = QV_cUserDB::GetChoiceSel();
  if (n < 0) return 0;
  return GetPtZf(GetChID(0, n));
}

int QV_cUserInfo::GetPlayButton(int sel) const {
  if (sel != 0) {
    // For playback, Play needs no playback running, a start hour and minute both chosen (-1 means
    // none), and at least one enabled playback channel. For live, it needs status 2 or 12 and an
    // enabled live channel.
    if (m_bPlayBack || m_nStartHour < 0 || m_nStartMinute < 0) return 0;
    return GetVideoChCount(kPlaybackSel) > 0 ? 1 : 0;
  }
  const int status = m_nStatus;
  return (status == 2 || status == 12) && GetVideoChCount(0) > 0 ? 1 : 0;
}

void QV_cUserInfo::SetLiveSave(int on) {
  m_bLiveSave = on;
  for (auto& slot : m_pLiveWnd) {
    // Every bound live window is told the new flag, with the site pointer passed as the WPARAM.
    if (MessageWindow* w = slot) PostTo(w, UM_RECORD_FLAG, AsWParam(this), on);
  }
}

void QV_cUserInfo::SetSearchSave(int on) {
  m_bSearchSave = on;
  // The flag is stored in every case, but the search windows are told only while a playback runs.
  if (!m_bPlayBack) return;
  for (auto& slot : m_pSearchWnd) {
    if (MessageWindow* w = slot) PostTo(w, UM_RECORD_FLAG, AsWParam(this), on);
  }
}

int QV_cUserInfo::GetSaveMinute() const {
  // Mode 1 gives 300 seconds and mode 2 gives 1800. Mode 3 takes m_strSaveMinute as minutes, so
  // "60" gives 3600. Any other mode gives 0.
  switch (m_nSaveMode) {
    case 1: return 300;
    case 2: return 1800;
    case 3: return sitetext::ToInt(m_strSaveMinute) * 60;
    default: return 0;
  }
}

// The volume is clamped to 0..100 and is static, so one value is shared by all sites.
void QV_cUserInfo::SetVolumn(int v) { nVolumn = std::clamp(v, 0, 100); }

QString QV_cUserInfo::GetDvrKind(const QString& model) {
  if (model.compare("TR630", Qt::CaseInsensitive) == 0) return "2";
  if (model.compare("TR9716", Qt::CaseInsensitive) == 0) return "3";
  return "Error[QV_cUserInfo::GetDvrKind]";
}

void QV_cUserInfo::UpdateDvrInfo(const QString* record) {
  if (!record) return;
  m_strName = record[0];
  m_strAddress = record[1];
  m_nCmdPort = sitetext::ToInt(record[2]);
  m_strUserID = record[3];
  m_strPassword = record[4];
  // record[5] is a model name, stored as its kind code. record[6] is stored as m_strDataPort. The
  // group and m_Addr are not touched here.
  m_strKind = GetDvrKind(record[5]);
  m_strDataPort = record[6];
  // Failures of the old entry say nothing about the new one: the automatic
  // reconnection tries it at its next pass, not minutes later.
  m_nConnectFail = 0;
}

void QV_cUserInfo::SetStatus(int delta, int kind) {
  // Every status change ends the connecting state. The share of a connection kind 0..2 is marked
  // counted only for a positive delta.
  m_bConnecting = 0;
  if (kind >= 0 && kind <= 2) m_Socket[kind].SetShareCounted(delta > 0);
  // The status is a running sum: for example, 2 with a delta of 2 gives 4. It is updated even
  // while closing; only the broadcast is skipped then.
  const int status = (m_nStatus += delta);
  if (!QV_cUserDB::IsClosing()) Broadcast(kind, UM_DVR_STATUS, WPARAM(m_nID), LPARAM(status));
}
