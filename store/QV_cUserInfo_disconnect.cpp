// Ending a site's connections (user-interface thread). A connection is marked
// closing first, which ends any wait of its worker on this thread, then its
// socket is shut down, and closed once its worker has ended; nothing here
// waits for the worker (site_connection.h). The window slots are emptied
// before the broadcast that makes the grid view remove the windows, so no
// frame is handed to a window that is going.
#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "protocol/dvr_commands.h"
#include "qv_messages.h"

namespace {

const char* const kStoppedLive = "Successful stop live";
const char* const kStoppedSearch = "Successful stop search";
const char* const kDisconnected = "Successful disconnection";
const char* const kLost = "Connection lost";

}  // namespace

void QV_cUserInfo::DisConnect(int conn) {
  switch (conn) {
    case 0: CloseReport(); break;
    case 1: CloseData(); break;
    case 2: CloseSearch(); break;
    default: break;
  }
}

// One "Connection lost" for the whole site, from its report connection.
void QV_cUserInfo::DisConnectLost() { CloseSite(false); }

void QV_cUserInfo::RetireDropped(int kind) {
  if (!m_Socket[kind].IsShareCounted() || m_Socket[kind].IsInService()) return;
  switch (kind) {
    case 0: DisConnectLost(); break;
    case 1: CloseLive(kLost); break;
    default: CloseSearchTelling(kLost); break;
  }
}

void QV_cUserInfo::ClearLiveWindows() {
  m_LiveSinks.ClearAll();
  for (auto& slot : m_pLiveWnd) slot = nullptr;
}

void QV_cUserInfo::ClearSearchWindows() {
  m_SearchSinks.ClearAll();
  for (auto& slot : m_pSearchWnd) slot = nullptr;
}

void QV_cUserInfo::CloseData() { CloseLive(kStoppedLive); }

void QV_cUserInfo::CloseLive(const char* stopped) {
  const int status = m_nStatus;
  if (status != 4 && status != 14) return;
  m_Socket[1].SendParting(dvrproto::LiveStopCommand());
  CloseConnection(1);
  ClearLiveWindows();
  SetStatus(-2, 1);
  if (stopped) StatusText(1, stopped);
}

void QV_cUserInfo::CloseSearch() { CloseSearchTelling(kStoppedSearch); }

void QV_cUserInfo::CloseSearchTelling(const char* stopped) {
  m_pHourMap.clear();
  m_pMinuteMap.clear();
  m_nSearchStep = 0;
  m_bPlayBack = 0;
  if (m_nStatus > 10) {
    ClearSearchWindows();
    EndPlayBack(stopped);
    m_Socket[2].SendParting(dvrproto::PlaybackStopCommand());
    CloseConnection(2);
    m_bSearchLoggedIn = false;
    SetStatus(-10, 2);
  }
  RestoreEndedChannels();  // also when the search connection was no longer counted
  m_nStartHour = -1;
  m_nStartMinute = -1;
  m_bPlayData = 0;
}

void QV_cUserInfo::CloseReport() { CloseSite(true); }

void QV_cUserInfo::CloseSite(bool asked) {
  m_bClosedAsked = asked;
  CloseLive(asked ? kStoppedLive : nullptr);
  CloseSearchTelling(asked ? kStoppedSearch : nullptr);
  m_nPending = -1;
  if (m_nStatus == 2) {
    m_Socket[0].SendParting(dvrproto::ReportStopCommand());
    CloseConnection(0);
    SetStatus(-2, 0);
    StatusText(0, asked ? kDisconnected : kLost);
  }
  // Whatever is still open or being opened goes as well.
  EndWorkers();
  ClearLiveWindows();
  ClearSearchWindows();
  m_nPending = -1;
  m_bConnecting = 0;
  if (m_nStatus.exchange(0) != 0 && !QV_cUserDB::IsClosing())
    QV_cUserDB::QVMessage(UM_DVR_STATUS, WPARAM(m_nID), LPARAM(0));
  QV_cUserDB::QVMessage(UM_BUSY_END, 0, 0);
}

void QV_cUserInfo::EndWorkers() {
  for (int kind = 0; kind < 3; ++kind) {
    CloseConnection(kind);
    m_Socket[kind].SetShareCounted(false);
  }
  m_bSearchLoggedIn = false;
}
