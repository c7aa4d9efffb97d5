#pragma once
// The window in which an administrator edits a DVR's own settings. It opens
// one setting connection (QV_cSocket) to the DVR's command port + 1, keeps
// the DVR's configuration block (QV_cDvrInfo) and hosts the pages System,
// Event, Record and Network on a tab control.
//
// Life: created hidden by the main window; the first show connects. Once
// logged in it asks for the disk and version records (the socket asks for
// the configuration itself); each configuration reply replaces the block,
// and the version reply makes the tabs usable. Every tab change pings the
// DVR. The window asks the main window to close it (UM_CLOSE_DVR_SETTING) on
// Cancel (also while connecting), when the DVR ends the session or sends
// what cannot be read, and when the operator logs out. A connection that
// drops, a DVR that falls silent while it owes a reply, and an upload the DVR
// does not acknowledge in time end the session: that is reported, and the
// window stays open to read, with "Apply" off. The main window closes
// it when its DVR disconnects (OnDvrDisconnected first tells the operator,
// once, and whether changes went unconfirmed or unsent, unless he closed the
// DVR's connections or deleted it himself), then Retire()s it and frees
// it with deleteLater: a handler that closes it may run under a nested
// event loop that this window is part of.
//
// Uploads: a page's section reaches Send_DvrInfo (UM_SEND_DVR_SECTION,
// relayed by the main window or sent here directly). It is staged and sent;
// the held block takes it only when the DVR acknowledges it with result 0.
// A failed send, a non-zero result, a dropped connection or no
// acknowledgement within dvrdeadline::kUploadAck (the socket keeps that
// deadline with its replies') leaves the block as it was, and the operator
// is told; the pages then check again, so "Apply" stays enabled for what did
// not reach the DVR while the session lasts. An acknowledgement names only
// its section, so one that came after its deadline would be taken for the
// answer to a retry: the deadline ends the session instead (the window
// opened again reads what the DVR holds).
//
// Ownership: the pages are handed the new block, or nothing, before the old
// block is freed; the session is closed before the window goes.
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <chrono>
#include <deque>
#include <memory>

#include "QV_cRegedit.h"
#include "dvr_deadlines.h"

class QV_cDvrInfo;
class QV_cSocket;
class QV_cSett_System;
class QV_cSett_Event_88;
class QV_cSett_Record;
class QV_cSett_Network;
struct QV_SPACKET_HEADER;
struct QV_sDvrSection;

class QV_cPop_SettingDvr : public QDialog, public QV_cRegedit {
 public:
  enum Tab { kSystemTab, kEventTab, kRecordTab, kNetworkTab };

  explicit QV_cPop_SettingDvr(QWidget* parent = nullptr);
  ~QV_cPop_SettingDvr() override;

  // {DVR user ID, DVR password, address, setting port as decimal text}.
  void SetEnvironment(const QString* four);
  // The Event page, to which the main window posts UM_DVR_STATE_NOTICE.
  MessageWindow* GetEventWnd() const;
  // Uploads one section: buffer holds desc->size bytes of section
  // desc->opcode. 1 when it went out, else 0 (the operator is told why).
  int Send_DvrInfo(const char* buffer, const QV_sDvrSection* desc);

  // UM_DVR_DATA, UM_DVR_ACK (from the socket), UM_SEND_DVR_SECTION,
  // UM_LOGON_CHANGED (the bus).
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  QTabWidget* Tabs() const { return m_pTab; }
  QV_cSett_System* SystemPage() const { return m_pSystem; }
  QV_cSett_Event_88* EventPage() const { return m_pEvent; }
  QV_cSett_Record* RecordPage() const { return m_pRecord; }
  QV_cSett_Network* NetworkPage() const { return m_pNetwork; }
  const QV_cDvrInfo* DvrInfo() const { return m_pDvrInfo.get(); }
  // Logged in to the DVR.
  bool IsConnected() const;
  // Other deadlines than dvrdeadline::kUploadAck and kReply (tests), for
  // connections made from now on.
  void SetDeadlines(std::chrono::milliseconds uploadAck, std::chrono::milliseconds reply);

  // Its DVR disconnected: tells the operator, unless he has been told of
  // this lost session already or asked (the operator disconnected or deleted
  // the DVR), and says so when an upload is unconfirmed or edits were not sent.
  void OnDvrDisconnected(bool asked);
  // Ends the session, hands the pages no configuration (they withdraw what
  // they asked of the site's video windows, so call it while the main window
  // still names the site) and hides the window for good; from then on it
  // sends, reports and asks nothing, until the main window frees it.
  void Retire();
  // Cancel (Escape, the close box): works at any time, also while connecting.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void OnBnClickedCancel();
  void OnTcnSelchangeMainTab();
  void OnReceiveData(QByteArray payload, const QV_SPACKET_HEADER& header);
  void OnReceiveAck(int opcode, int result);

 private:
  struct StagedUpload {
    int opcode;
    QByteArray bytes;
  };

  void Connect();
  void OnConnectFinished(bool loggedIn);
  void OnSessionEnded();
  // Ends the session and tells the operator; the window stays to be read,
  // with "Apply" off.
  void LoseSession(const QString& notice);
  // What the operator is told of a lost session: plain (translated), or
  // that an upload went unconfirmed, or that edits were not sent.
  QString LossNotice(const char* plain);
  // Whether a page holds edits not sent to the DVR (runs the pages' checks).
  bool HasUnsentEdits();
  // Hands cfg (or nothing) to every page.
  void SortData(QV_cDvrInfo* cfg);
  // Closes the setting connection (nothing is reported after it) and
  // forgets what was staged.
  void EndSession();
  // "Wrong Data": the session and the configuration are dropped.
  void ReFuseConnect();
  void CheckPages();
  void SetPagesUploadable(bool on);
  void AskToClose();

  QString m_strEnv[4];
  QPointer<QV_cSocket> m_pSocket;  // a child; null while there is no session
  std::unique_ptr<QV_cDvrInfo> m_pDvrInfo;
  QTabWidget* m_pTab;
  QV_cSett_System* m_pSystem;
  QV_cSett_Event_88* m_pEvent;
  QV_cSett_Record* m_pRecord;
  QV_cSett_Network* m_pNetwork;
  bool m_bStarted = false;
  bool m_bRetired = false;
  bool m_bLossTold = false;  // the operator knows the session was lost
  std::deque<StagedUpload> m_Staged;  // sent, its acknowledgement awaited
  std::chrono::milliseconds m_UploadAckTimeout{dvrdeadline::kUploadAck};
  std::chrono::milliseconds m_ReplyTimeout{dvrdeadline::kReply};
};
