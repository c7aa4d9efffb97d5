// Opening a site's connections: Connect and the name lookup's answer on the
// user-interface thread, then on the connection's worker the TCP connect,
// the log-in and the connection's receive steps. Every step is reported on
// the bus; a broadcast from a worker carries its connection's token, so
// closing the connection ends the wait at once.
#include <arpa/inet.h>

#include <array>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "protocol/dvr_commands.h"
#include "qv_messages.h"
#include "site_socket.h"
#include "ui_thread.h"

namespace {

// Reply headers read (and log-in lines sent) at most before a log-in counts as refused.
constexpr int kLoginRounds = 5;

bool IsKind(int kind) { return kind >= 0 && kind <= 2; }

}  // namespace

// ---- helpers shared by the connection code -------------------------------------

const CancelToken* QV_cUserInfo::TokenOf(int kind) const { return IsKind(kind) ? m_Socket[kind].Token() : nullptr; }

void QV_cUserInfo::Broadcast(int kind, int msg, WPARAM wParam, LPARAM lParam) {
  QV_cUserDB::QVMessage(msg, wParam, lParam, TokenOf(kind));
}

void QV_cUserInfo::BeginBusy(int kind) {
  if (IsKind(kind)) m_bBusyShown[kind] = true;
  Broadcast(kind, UM_BUSY_BEGIN, 0, 0);
}

void QV_cUserInfo::EndBusy(int kind) {
  if (IsKind(kind) && m_bBusyShown[kind].exchange(false)) Broadcast(kind, UM_BUSY_END, 0, 0);
}

void QV_cUserInfo::CloseConnection(int kind) {
  if (m_Lookup[kind].IsRunning()) {  // left to finish alone, its answer dropped
    m_Lookup[kind].Drop();
    LeaveQuietly(kind);
  }
  m_Socket[kind].BeginClose();
  WakeSendNext();
  m_Socket[kind].FinishClose();
}

void QV_cUserInfo::StatusText(int kind, const char* text, bool translate) {
  const QString raw = QString::fromLatin1(text);
  QString shown = translate ? QV_cMultiLanguage::GetTrans(raw) : raw;
  Broadcast(kind, UM_STATUS_TEXT, AsWParam(&m_strName), AsLParam(&shown));
}

QV_cUserInfo::ConnectRequest QV_cUserInfo::MakeRequest(int kind) const {
  ConnectRequest request;
  request.kind = kind;
  request.addr.sin_family = AF_INET;
  request.addr.sin_port = htons(m_nCmdPort > 0 && m_nCmdPort <= 0xFFFF ? std::uint16_t(m_nCmdPort) : 0);
  request.host = m_strAddress.toStdString();
  request.addr.sin_addr.s_addr = sitesocket::DottedAddress(request.host).value_or(INADDR_NONE);
  request.userId = m_strUserID.toStdString();
  request.password = m_strPassword.toStdString();
  request.replyTimeout = m_ReplyTimeout;
  return request;
}

// ---- user-interface thread -------------------------------------------------------

void QV_cUserInfo::Connect(int kind) {
  if (!IsKind(kind) || m_bConnecting) return;
  if (m_nPending >= 0) {
    StatusText(-1, "Refuse command [0x02]", false);
    return;
  }
  // A host that did not resolve last time is tried afresh from "disconnected".
  int unresolved = -1;
  m_nStatus.compare_exchange_strong(unresolved, 0);
  if (kind == 0 && (m_nStatus == 2 || m_nStatus == 12)) kind = 1;
  RetireDropped(kind);
  const int status = m_nStatus;
  // That connection is up already: a second one would count its status twice.
  // One that is closing (Stop, then Play) is still in service until its
  // worker has ended, and is followed below.
  if (m_Socket[kind].IsInService() && !m_Socket[kind].IsClosing()) return;
  // An earlier worker still ending (a failed attempt, a close) is told to
  // stop, and the connect is made again once it has ended, so that its last
  // steps (clearing m_nPending) never undo this attempt's.
  if (m_Socket[kind].IsWorkerRunning()) {
    m_Socket[kind].BeginClose();
    m_Socket[kind].AfterWorker([this, kind] { Connect(kind); });
    return;
  }
  const ConnectRequest request = MakeRequest(kind);
  {
    std::lock_guard lock(m_cs);
    m_Addr = request.addr;
  }
  if (status == 0) StatusText(-1, "Trying to connect...");
  m_nPending = kind;
  if (request.addr.sin_addr.s_addr != INADDR_NONE) {
    m_Socket[kind].Start([this, request] { proc_Begin_Connect(this, request); });
    return;
  }
  // Closing the connection drops the lookup (CloseConnection).
  if (!sitesocket::LookUp(m_Lookup[kind], request.host,
                          [this, request](std::optional<in_addr_t> addr) { OnLookedUp(request, addr); }))
    OnLookedUp(request, std::nullopt);  // no thread to be had: not resolved this time
}

void QV_cUserInfo::OnLookedUp(ConnectRequest request, std::optional<in_addr_t> addr) {
  if (addr) {
    request.addr.sin_addr.s_addr = *addr;
    std::lock_guard lock(m_cs);
    m_Addr = request.addr;
  }
  m_Socket[request.kind].Start([this, request] { proc_Begin_Connect(this, request); });
}

int QV_cUserInfo::ReTriConnection(int kind) {
  if (!IsKind(kind) || m_nPending > 0) return 0;
  // The connection's share of the status goes with it; its log-in counts it again.
  if (m_Socket[kind].IsShareCounted()) {
    if (kind == 1) {
      CloseData();
    } else if (kind == 2) {
      CloseSearch();
    } else {
      m_Socket[0].SetShareCounted(false);
      SetStatus(-2);
    }
  }
  CloseConnection(kind);
  // Once the old worker has ended, so that its last steps never undo this attempt's.
  m_Socket[kind].AfterWorker([this, kind] {
    m_nPending = kind;
    BeginBusy(kind);
    ConnectRequest request = MakeRequest(kind);
    {
      std::lock_guard lock(m_cs);
      request.addr = m_Addr;  // no new lookup
    }
    m_Socket[kind].Start([this, request] { proc_Connect(this, request); });
  });
  return 1;
}

bool QV_cUserInfo::SendData(int conn) {
  QString command;
  {
    std::lock_guard lock(m_cs);
    command = m_strCommand;
  }
  return SendData(conn, command);
}

bool QV_cUserInfo::SendData(int conn, const QString& text) {
  if (!IsKind(conn)) return false;
  const std::string line = text.toStdString();
  return conn == 2 ? SendOnSearch(line) : m_Socket[conn].Send(line);
}

std::int64_t QV_cUserInfo::GetLiveIdleMillis() const {
  if (!m_Socket[1].IsInService() || m_nLiveViewMask == 0) return -1;
  return m_Socket[1].MillisSinceReceived();
}

bool QV_cUserInfo::HoldsConnection(int conn) const {
  return IsKind(conn) && m_Socket[conn].IsShareCounted() && !m_Socket[conn].IsClosing();
}

bool QV_cUserInfo::HasDroppedConnection() const {
  for (int conn = 0; conn < 3; ++conn) {
    if (HoldsConnection(conn) && m_Socket[conn].WasDropped()) return true;
  }
  return false;
}

// ---- worker ------------------------------------------------------------------------

void QV_cUserInfo::proc_Begin_Connect(QV_cUserInfo* site, const ConnectRequest& request) {
  if (request.addr.sin_addr.s_addr == INADDR_NONE) {
    // Shown as "not resolved" only while nothing else of the site is up.
    int idle = 0;
    if (site->m_nStatus.compare_exchange_strong(idle, -1) && !QV_cUserDB::IsClosing())
      site->Broadcast(request.kind, UM_DVR_STATUS, WPARAM(site->m_nID), LPARAM(-1));
    site->FailConnection(request.kind, 0);
    return;
  }
  site->BeginBusy(request.kind);
  proc_Connect(site, request);
}

void QV_cUserInfo::proc_Connect(QV_cUserInfo* site, const ConnectRequest& request) {
  SiteConnection& conn = site->m_Socket[request.kind];
  site->m_bConnecting = 1;
  const int fd = sitesocket::ConnectWithTimeout(request.addr, [&conn] { return conn.IsClosing(); });
  if (conn.IsClosing()) {
    if (fd >= 0) conn.Adopt(fd);  // closed by FinishClose
    return site->LeaveQuietly(request.kind);
  }
  if (fd < 0) return site->FailConnection(request.kind, 0);
  conn.Adopt(fd);
  proc_Receive(site, request);
}

void QV_cUserInfo::proc_Receive(QV_cUserInfo* site, const ConnectRequest& request) {
  const int kind = request.kind;
  SiteConnection& conn = site->m_Socket[kind];
  if (kind == 0) site->SetStatus(+1, kind);  // logging in; also ends "connecting"
  if (!site->Certify(request)) {
    if (conn.IsClosing()) return site->LeaveQuietly(kind);
    return site->FailLogin(kind);
  }
  conn.SetInService(true);
  // The failures are counted until the site's log-in has gone through
  // whole, the camera information included, so a DVR that refuses every
  // log-in, or never sends the camera information, is not retried forever.
  if (kind != 0 && site->m_bReportWhole) site->m_nConnectFail = 0;
  switch (kind) {
    case 0:
      site->m_nPending = -1;  // the next connection may be asked for
      site->EndBusy(kind);
      site->SetStatus(+1, kind);
      if (site->ReceiveCameraInfo()) {
        site->m_nConnectFail = 0;
        site->m_bReportWhole = true;
        // Told once the log-in is whole and its count reset, so whoever sees
        // the cameras sees a site whose next failure counts from one.
        site->Broadcast(0, UM_PTZ_TARGET, 0, 0);
        site->ReceiveReport();
        site->m_bReportWhole = false;
      } else if (!conn.IsClosing()) {
        ++site->m_nConnectFail;  // a failed connect: the reconnection's back-off applies
      }
      break;
    case 1:
      site->EndBusy(kind);
      site->SetStatus(+2, kind);
      site->ReceiveData();
      break;
    default:
      site->SetStatus(+10, kind);
      // The user-interface thread may have asked for a playback meanwhile:
      // whichever side empties the pending flag after both are set starts it.
      site->m_bSearchLoggedIn = true;
      if (site->m_bPendingPlay.exchange(0)) site->StartPlayBack();
      site->ReceiveSearch();
      site->m_bSearchLoggedIn = false;
      site->m_Replies[2].Stop();
      break;
  }
  // The DVR ended the connection: drop the socket so the keep-alive's next
  // send fails, or (nobody logged on, nothing sent) its round sees the drop,
  // and the site is taken down. The status stays until then.
  if (!conn.IsClosing()) conn.DropEnded();
}

int QV_cUserInfo::Certify(const ConnectRequest& request) {
  SiteConnection& conn = m_Socket[request.kind];
  ReplyDeadlines& replies = m_Replies[request.kind];
  // From the connect on, every reply the connection awaits has its deadline.
  replies.SetTimeout(ReplyDeadlines::Awaited::kReply, request.replyTimeout);
  replies.Start();
  replies.Expect(kLogInReply);  // the connect asks for the first
  const auto loginLine = dvrproto::LoginCommand(request.userId, request.password);
  for (int round = 0; round < kLoginRounds; ++round) {
    // A DVR that stops talking (or a service that is no DVR) ends the log-in
    // as refused, so the attempt fails and the reconnection goes on.
    std::array<std::uint8_t, dvrproto::kReplyHeaderSize> bytes;
    if (!sitesocket::RecvExact(conn.Fd(), bytes.data(), bytes.size(), replies.Next().deadline)) return 0;
    replies.Answered(kLogInReply);
    const auto header = dvrproto::ParseReplyHeader(bytes);
    if (!header) return 0;
    if (header->IsLoginAccepted()) {
      std::string command;
      switch (request.kind) {
        case 1:
          m_nLiveViewMask = GetVideoCh(0);
          command = dvrproto::LiveStartCommand(m_nLiveViewMask);
          for (int ch = 0; ch < GetLimitCh(); ++ch) m_bLiveEcho[ch] = 0;
          break;
        case 2: {
          if (header->result == dvrproto::kResultBusy) {
            QV_cUserDB::ShowNotice(QV_cMultiLanguage::GetTrans(
                QStringLiteral("This function is used now by the another user from different location")));
            return 0;
          }
          {
            std::lock_guard lock(m_cs);
            command = m_strCommand.toStdString();
            for (int ch = 0; ch < GetLimitCh(); ++ch) m_bSearchEcho[ch] = 0;
          }
          SendOnSearch(command);
          return 1;
        }
        default:
          StatusText(0, "Successful connection");
          replies.Expect(kCameraInfoReply);
          conn.Send(dvrproto::CameraInfoCommand());
          command = dvrproto::ReportStartCommand();
          break;
      }
      conn.Send(command);
      return 1;
    }
    // A user ID or password that cannot stand in a command line is never sent.
    if (!loginLine) return 0;
    replies.Expect(kLogInReply);
    conn.Send(*loginLine);
  }
  return 0;
}

void QV_cUserInfo::FailConnection(int kind, int statusStep) {
  if (statusStep != 0) SetStatus(-statusStep, kind);
  m_nPending = -1;
  EndBusy(kind);
  m_bConnecting = 0;
  ++m_nConnectFail;
  FailPlayback(kind);
}

void QV_cUserInfo::FailLogin(int kind) {
  m_Socket[kind].Drop();
  FailConnection(kind, kind == 0 ? 1 : 0);
  StatusText(kind, "Connection Error");
}

void QV_cUserInfo::LeaveQuietly(int kind) {
  int pending = kind;
  m_nPending.compare_exchange_strong(pending, -1);
  m_bConnecting = 0;
}

void QV_cUserInfo::FailPlayback(int kind) {
  const bool waiting = m_bPendingPlay.exchange(0) != 0;
  if (kind != 2 || !(waiting || m_bPlayBack)) return;
  EndPlayBack(nullptr);  // the failure is told, not a stop
  // Queued: the main frame answers it by closing this connection, which
  // this worker does not wait for.
  QV_cUserDB::PostToMainWnd(UM_PLAYBACK_FAILED, AsWParam(this), 0);
}
