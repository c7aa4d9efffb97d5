#pragma once
// The client side of the DVR-setting connection: one TCP connection to the
// DVR's command port + 1, owned by the user-interface thread. It is a state
// machine driven by the socket's signals; nothing blocks and no thread is
// started.
//
//   QV_cSocket socket;
//   socket.SetReciveWnd(window);
//   socket.SetEnvironment(address, port, userId, password);
//   connect(&socket, &QV_cSocket::connectFinished, ...);
//   socket.Connect();  // returns at once
//
// Connecting: the name lookup (apart from the window, never waited for),
// then the TCP connection, then the log-in packet (opcode 32, "uid pwd" in
// 32 bytes) whose answer, the DVR's first packet, must be opcode 0; each step
// has its deadline of dvr_deadlines.h, as on the DVR's command connections.
// The attempt ends with connectFinished: true once logged in
// (the configuration request, opcode 34, has gone out by then), false on any
// failure (GetFailure says which). A log-in text that does not fit 31 bytes
// is refused before anything is sent.
//
// Logged in: every packet the DVR sends reaches the receive window as a
// synchronous message on this thread, in arrival order:
//   UM_DVR_DATA  wParam QByteArray* the payload (the window may move it out
//                during the call), lParam const QV_SPACKET_HEADER*;
//   UM_DVR_ACK   wParam the opcode, lParam the result byte, for a packet
//                without payload.
// The session ends, reported once as UM_DVR_ACK with wParam 33, when the DVR
// sends opcode 33, sends a header out of bounds (GetEnding() WrongData), the
// connection ends or breaks, a packet cut short included (ConnectionLost; a
// cut packet is never delivered), a reply does not come whole by its
// deadline (NoReply): dvrdeadline::kReply from its request for a
// configuration, version or disk record asked for (a reply answers the
// oldest request of its opcode), and from its first byte for a packet the
// DVR began unasked; or an upload is not acknowledged by its deadline,
// dvrdeadline::kUploadAck from the upload (NoAcknowledgement). Every
// deadline is kept by ReplyDeadlines; bytes trickling in do not move one.
// When one runs out, what has arrived is read first, so a reply or an
// acknowledgement that came in time counts. The socket is closed by then.
//
// DisConnect ends the session at any stage (also while connecting) and
// nothing is reported after it. A message handler may call DisConnect, but
// must not delete the socket (deleteLater does). The password is never logged.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "background_job.h"
#include "message_window.h"
#include "qv_messages.h"
#include "reply_deadlines.h"
#include "setting_packet.h"
#include "setting_reply_reader.h"
#include "ui_thread.h"

class QTcpSocket;

class QV_cSocket : public QObject {
  Q_OBJECT

 public:
  // Why a connection attempt failed.
  enum class Failure {
    None,
    LoginTooLong,      // "uid pwd" needs more than 31 bytes; nothing was sent
    LoginNotSendable,  // empty user ID, or a blank or control character in either
    HostNotFound,  // the name does not resolve, or not by its deadline
    Unreachable,  // no TCP connection (refused, no route, or a bad port text)
    TimedOut,     // no connection or log-in reply by its deadline
    Refused,      // the DVR's first packet was not opcode 0
    BadReply,     // a bad first header, or the connection ended before the reply
  };
  // Why a logged-in session ended.
  enum class Ending { None, ByDvr, WrongData, ConnectionLost, NoReply, NoAcknowledgement };

  explicit QV_cSocket(QObject* parent = nullptr);
  ~QV_cSocket() override;  // DisConnect

  void SetEnvironment(const QString& address, const QString& port, const QString& userId, const QString& password);
  void SetReciveWnd(MessageWindow* wnd);
  // Other deadlines than dvrdeadline::kReply and kUploadAck, for the log-in,
  // requests, packets and uploads from now on (tests).
  void SetReplyTimeout(std::chrono::milliseconds timeout) {
    m_Replies.SetTimeout(ReplyDeadlines::Awaited::kReply, timeout);
  }
  void SetUploadAckTimeout(std::chrono::milliseconds timeout) {
    m_Replies.SetTimeout(ReplyDeadlines::Awaited::kAcknowledgement, timeout);
  }
  // Starts an attempt; ignored while one runs or the session is up.
  void Connect();

  // Header-only requests; sent only while logged in.
  void Send_Ping();           // 7
  void RequestConfig();       // 34
  void RequestDvrVersion();   // 37
  void RequestHddInfo();      // 39
  // Uploads section desc->opcode (100-125) of desc->size bytes from buffer in
  // one packet, whose acknowledgement is then awaited. 1 when logged in and
  // the whole packet was queued, else 0.
  int Send_DvrInfo(const char* buffer, const QV_sDvrSection* desc);
  // Sends opcode 33 when connected and closes.
  void DisConnect();
  // Reads what has arrived and delivers the whole packets among it before it
  // returns. False while a delivery is under way (the socket reads on once
  // the window has returned from it).
  bool ReadArrived();

  bool IsLogIn() const { return m_bLogIn; }
  bool IsFail() const { return m_bFail; }
  Failure GetFailure() const { return m_Failure; }
  Ending GetEnding() const { return m_Ending; }

 signals:
  // The connection attempt ended: logged in, or failed.
  void connectFinished(bool loggedIn);

 private:
  enum class State { Idle, Connecting, LoggingIn, LoggedIn, Closed };
  using Clock = ReplyDeadlines::Clock;

  // The name lookup's answer.
  void OnLookedUp(std::optional<in_addr_t> addr, quint16 port);
  void OnConnected();
  void OnSocketError();
  void OnTimeout();
  // Input has come that the socket's read event has yet to hand over (or the
  // connection's end).
  bool InputWaiting() const;
  void ProcessIncoming();
  void HandlePacket(dvrsetting::SettingPacket packet);
  void HandleBadHeader();
  void HandlePeerGone();
  void Fail(Failure failure);
  void FailLater(Failure failure);
  void EndSession(Ending ending, std::uint8_t result);
  void CloseSocket();
  bool SendPacket(int opcode, const char* payload, int size);
  // Sends a header-only request whose reply carries the same opcode.
  void Request(int opcode);
  // The deadline that runs while logging in or logged in: that of the packet
  // under way, else the earliest owed; none when nothing is owed.
  std::optional<Clock::time_point> NextDeadline() const;
  // Sets the timer for NextDeadline.
  void WatchReplies();
  void Deliver(UINT msg, WPARAM wParam, LPARAM lParam);

  QString m_strAddress;
  QString m_strPort;
  QString m_strUserID;
  QString m_strPassword;
  WindowHandle m_ReciveWnd;

  State m_State = State::Idle;
  QTcpSocket* m_pSocket = nullptr;  // child; one per attempt
  QTimer m_Timer;                   // the connect, then the next deadline
  BackgroundJob m_Lookup;           // the name lookup of the attempt under way
  ReplyDeadlines m_Replies;  // the log-in, requests and uploads not answered yet, and the packet under way
  dvrsetting::SettingReplyReader m_Reader;
  bool m_bDelivering = false;  // inside a message to the window
  bool m_bPeerGone = false;    // the connection ended while delivering
  int m_nAttempt = 0;          // invalidates a queued failure report
  bool m_bLogIn = false;
  bool m_bFail = false;
  Failure m_Failure = Failure::None;
  Ending m_Ending = Ending::None;
};
