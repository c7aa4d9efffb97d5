#include "QV_cSocket.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <limits>
#include <span>
#include <variant>

#include "QV_cNetHeader.h"
#include "dvr_deadlines.h"
#include "site_socket.h"

namespace {

// Bytes the socket may hold unread: a whole packet and then some. The reply
// reader takes only what the next step needs, so nothing grows beyond this.
constexpr qint64 kReadBufferSize = 64 * 1024;

std::span<const std::uint8_t> AsBytes(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

}  // namespace

QV_cSocket::QV_cSocket(QObject* parent) : QObject(parent) {
  m_Timer.setSingleShot(true);
  connect(&m_Timer, &QTimer::timeout, this, &QV_cSocket::OnTimeout);
}

QV_cSocket::~QV_cSocket() { DisConnect(); }

void QV_cSocket::SetEnvironment(const QString& address, const QString& port, const QString& userId,
                                const QString& password) {
  m_strAddress = address;
  m_strPort = port;
  m_strUserID = userId;
  m_strPassword = password;
  m_bLogIn = false;
  m_bFail = false;
}

void QV_cSocket::SetReciveWnd(MessageWindow* wnd) { m_ReciveWnd = wnd ? wnd->Handle() : WindowHandle(); }

void QV_cSocket::Connect() {
  if (m_State == State::Connecting || m_State == State::LoggingIn || m_State == State::LoggedIn) return;
  ++m_nAttempt;
  m_bLogIn = false;
  m_bFail = false;
  m_Failure = Failure::None;
  m_Ending = Ending::None;
  m_Reader = {};
  m_bPeerGone = false;
  m_State = State::Connecting;

  const auto login = dvrsetting::MakeLoginPayload(m_strUserID.toUtf8().toStdString(), m_strPassword.toUtf8().toStdString());
  if (const auto* error = std::get_if<dvrsetting::LoginTextError>(&login)) {
    FailLater(*error == dvrsetting::LoginTextError::TooLong ? Failure::LoginTooLong : Failure::LoginNotSendable);
    return;
  }
  bool portOk = false;
  const quint16 port = m_strPort.trimmed().toUShort(&portOk);
  if (!portOk || port == 0) {
    FailLater(Failure::Unreachable);
    return;
  }

  m_pSocket = new QTcpSocket(this);
  m_pSocket->setProxy(QNetworkProxy::NoProxy);  // a DVR is reached directly, like the command connections
  m_pSocket->setReadBufferSize(kReadBufferSize);
  connect(m_pSocket, &QTcpSocket::connected, this, &QV_cSocket::OnConnected);
  connect(m_pSocket, &QTcpSocket::readyRead, this, &QV_cSocket::ProcessIncoming);
  connect(m_pSocket, &QTcpSocket::errorOccurred, this, &QV_cSocket::OnSocketError);
  connect(m_pSocket, &QTcpSocket::disconnected, this, &QV_cSocket::HandlePeerGone);
  const std::string host = m_strAddress.trimmed().toStdString();
  if (const auto dotted = sitesocket::DottedAddress(host)) {
    OnLookedUp(dotted, port);
    return;
  }
  // A host name is looked up apart: nothing here waits on a name server, and
  // an attempt that ends first leaves the lookup behind (its answer dropped).
  if (!sitesocket::LookUp(m_Lookup, host, [this, port](std::optional<in_addr_t> addr) { OnLookedUp(addr, port); }))
    FailLater(Failure::HostNotFound);
}

void QV_cSocket::OnLookedUp(std::optional<in_addr_t> addr, quint16 port) {
  if (!addr) {
    Fail(Failure::HostNotFound);
    return;
  }
  m_Timer.start(dvrdeadline::kConnect);
  m_pSocket->connectToHost(QHostAddress(ntohl(*addr)), port);
}

void QV_cSocket::OnConnected() {
  if (m_State != State::Connecting) return;
  // Checked in Connect; built again here so the text lives no longer than needed.
  const auto login = dvrsetting::MakeLoginPayload(m_strUserID.toUtf8().toStdString(), m_strPassword.toUtf8().toStdString());
  const auto& payload = std::get<dvrsetting::LoginPayload>(login);
  m_State = State::LoggingIn;
  m_Replies.Start();
  m_Replies.Expect(dvrsetting::kOpLoginAccepted);
  WatchReplies();
  SendPacket(dvrsetting::kOpLogin, reinterpret_cast<const char*>(payload.data()), int(payload.size()));
}

void QV_cSocket::OnSocketError() {
  if (!m_pSocket) return;
  if (m_State == State::Connecting) {
    Fail(m_pSocket->error() == QAbstractSocket::HostNotFoundError ? Failure::HostNotFound : Failure::Unreachable);
    return;
  }
  HandlePeerGone();
}

void QV_cSocket::OnTimeout() {
  if (m_State == State::Connecting) {
    Fail(Failure::TimedOut);
    return;
  }
  // While the window handles a reply, the packets after it wait: the
  // delivering loop reads on when the window returns and sets the timer again.
  if (m_bDelivering) return;
  // What has arrived is read first: a reply that came in time counts, also
  // when this timer's turn came before the socket's read event.
  QPointer<QV_cSocket> alive(this);
  ReadArrived();
  if (!alive) return;
  const auto due = NextDeadline();
  if (!due || *due > Clock::now()) return;  // answered; the timer runs for what is still owed
  if (m_State == State::LoggingIn) {
    Fail(Failure::TimedOut);
    return;
  }
  const bool unacknowledged = m_Replies.Next().awaited == ReplyDeadlines::Awaited::kAcknowledgement;
  SendPacket(dvrsetting::kOpDisconnect, nullptr, 0);
  EndSession(unacknowledged ? Ending::NoAcknowledgement : Ending::NoReply, 0);
}

bool QV_cSocket::ReadArrived() {
  if (m_bDelivering) return false;
  // The socket's read event may not have run yet: bytes the system holds
  // are taken now (this hands them to ProcessIncoming as well).
  if (m_pSocket && InputWaiting()) m_pSocket->waitForReadyRead(0);
  ProcessIncoming();
  return true;
}

bool QV_cSocket::InputWaiting() const {
  if (!m_pSocket) return false;
  if (m_pSocket->bytesAvailable() > 0) return true;
  // Bytes, or the connection's end, that the system holds and the socket has not read yet.
  pollfd watch{int(m_pSocket->socketDescriptor()), POLLIN, 0};
  return watch.fd >= 0 && ::poll(&watch, 1, 0) > 0;
}

void QV_cSocket::ProcessIncoming() {
  if (m_bDelivering) return;  // the delivering loop below reads on when the window returns
  QPointer<QV_cSocket> alive(this);
  while (m_pSocket && (m_State == State::LoggingIn || m_State == State::LoggedIn)) {
    if (auto packet = m_Reader.Take()) {
      HandlePacket(std::move(*packet));
      if (!alive) return;
      continue;
    }
    if (m_Reader.Failed()) {
      HandleBadHeader();
      return;
    }
    const QByteArray chunk = m_pSocket->read(qint64(m_Reader.Wanted()));
    if (chunk.isEmpty()) break;
    // A packet's first byte sets its deadline; those after it do not move it.
    if (!m_Reader.InPacket()) m_Replies.ReplyBegun();
    m_Reader.Feed(AsBytes(chunk));
  }
  if (m_bPeerGone) {
    HandlePeerGone();
    return;
  }
  WatchReplies();
}

void QV_cSocket::HandlePacket(dvrsetting::SettingPacket packet) {
  const QV_SPACKET_HEADER& header = packet.header;
  m_Replies.Answered(int(header.opcode));
  if (m_State == State::LoggingIn) {
    if (header.opcode != dvrsetting::kOpLoginAccepted) {
      Fail(Failure::Refused);
      return;
    }
    m_State = State::LoggedIn;
    m_bLogIn = true;
    RequestConfig();
    QPointer<QV_cSocket> alive(this);
    const int attempt = m_nAttempt;
    emit connectFinished(true);
    if (!alive || attempt != m_nAttempt || m_State != State::LoggedIn) return;
  }
  if (header.opcode == dvrsetting::kOpDisconnect) {
    EndSession(Ending::ByDvr, header.ResultCode());
    return;
  }
  if (!packet.payload.empty()) {
    QByteArray payload(reinterpret_cast<const char*>(packet.payload.data()), qsizetype(packet.payload.size()));
    Deliver(UM_DVR_DATA, AsWParam(&payload), AsLParam(&header));
  } else {
    Deliver(UM_DVR_ACK, header.opcode, header.ResultCode());
  }
}

void QV_cSocket::HandleBadHeader() {
  if (m_State == State::LoggingIn) {
    Fail(Failure::BadReply);
    return;
  }
  SendPacket(dvrsetting::kOpDisconnect, nullptr, 0);
  EndSession(Ending::WrongData, m_Reader.BadHeader().ResultCode());
}

void QV_cSocket::HandlePeerGone() {
  if (m_State != State::LoggingIn && m_State != State::LoggedIn) return;
  if (m_bDelivering) {  // ended once the window returns
    m_bPeerGone = true;
    return;
  }
  m_bPeerGone = false;
  // Whole packets that arrived before the end are still delivered.
  if (m_pSocket && m_pSocket->bytesAvailable() > 0) {
    m_bPeerGone = true;
    ProcessIncoming();
    return;
  }
  if (m_State == State::LoggingIn)
    Fail(Failure::BadReply);
  else
    EndSession(Ending::ConnectionLost, 0);
}

void QV_cSocket::Fail(Failure failure) {
  if (failure == Failure::Refused) SendPacket(dvrsetting::kOpDisconnect, nullptr, 0);
  CloseSocket();
  m_State = State::Closed;
  m_bLogIn = false;
  m_bFail = true;
  m_Failure = failure;
  emit connectFinished(false);
}

void QV_cSocket::FailLater(Failure failure) {
  const int attempt = m_nAttempt;
  QTimer::singleShot(0, this, [this, attempt, failure] {
    if (attempt == m_nAttempt && m_State == State::Connecting) Fail(failure);
  });
}

void QV_cSocket::EndSession(Ending ending, std::uint8_t result) {
  CloseSocket();
  m_State = State::Closed;
  m_bLogIn = false;
  m_Ending = ending;
  Deliver(UM_DVR_ACK, dvrsetting::kOpDisconnect, result);
}

void QV_cSocket::CloseSocket() {
  m_Timer.stop();
  m_Lookup.Drop();
  m_Replies.Stop();
  if (!m_pSocket) return;
  m_pSocket->disconnect(this);
  m_pSocket->abort();
  m_pSocket->deleteLater();  // may be inside one of its own signals
  m_pSocket = nullptr;
}

void QV_cSocket::DisConnect() {
  ++m_nAttempt;
  m_bLogIn = false;
  if (m_pSocket && m_pSocket->state() == QAbstractSocket::ConnectedState)
    SendPacket(dvrsetting::kOpDisconnect, nullptr, 0);
  CloseSocket();
  if (m_State != State::Idle) m_State = State::Closed;
}

bool QV_cSocket::SendPacket(int opcode, const char* payload, int size) {
  if (!m_pSocket || m_pSocket->state() != QAbstractSocket::ConnectedState) return false;
  QV_cNetHeader packet;
  packet.SetSize(size);
  packet.SetOpCode(opcode);
  if (size > 0) packet.SetBuffer(payload);
  const char* bytes = packet.GetBuff();
  const bool whole = bytes && m_pSocket->write(bytes, packet.GetSize()) == packet.GetSize();
  m_pSocket->flush();  // out now, as one send would: the event loop may be a while coming back
  packet.Close();
  return whole;
}

void QV_cSocket::Request(int opcode) {
  if (m_State != State::LoggedIn) return;
  m_Replies.Expect(opcode);
  SendPacket(opcode, nullptr, 0);
  WatchReplies();
}

std::optional<QV_cSocket::Clock::time_point> QV_cSocket::NextDeadline() const {
  if (m_State != State::LoggingIn && m_State != State::LoggedIn) return std::nullopt;
  const auto next = m_Replies.Next().deadline;
  if (next == Clock::time_point::max()) return std::nullopt;
  return next;
}

void QV_cSocket::WatchReplies() {
  if (m_State != State::LoggingIn && m_State != State::LoggedIn) return;
  const auto next = NextDeadline();
  if (!next) {
    m_Timer.stop();
    return;
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
  m_Timer.start(int(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max())));
}

void QV_cSocket::Send_Ping() {
  if (m_State == State::LoggedIn) SendPacket(dvrsetting::kOpPing, nullptr, 0);
}

void QV_cSocket::RequestConfig() { Request(dvrsetting::kOpConfig); }

void QV_cSocket::RequestDvrVersion() { Request(dvrsetting::kOpVersion); }

void QV_cSocket::RequestHddInfo() { Request(dvrsetting::kOpDiskInfo); }

int QV_cSocket::Send_DvrInfo(const char* buffer, const QV_sDvrSection* desc) {
  if (m_State != State::LoggedIn || !buffer || !desc) return 0;
  if (!dvrsetting::IsUploadOpcode(desc->opcode) || desc->size < 0 || std::uint32_t(desc->size) > dvrsetting::kMaxPayload)
    return 0;
  // Noted once it has gone out: nothing is read on this thread meanwhile.
  if (!SendPacket(desc->opcode, buffer, desc->size)) return 0;
  m_Replies.Expect(desc->opcode, ReplyDeadlines::Awaited::kAcknowledgement);
  WatchReplies();
  return 1;
}

void QV_cSocket::Deliver(UINT msg, WPARAM wParam, LPARAM lParam) {
  m_bDelivering = true;
  QPointer<QV_cSocket> alive(this);
  SendTo(m_ReciveWnd, msg, wParam, lParam);
  if (alive) m_bDelivering = false;
}
