#include "QV_cPop_SettingDvr.h"

#include <QCloseEvent>

#include <algorithm>

#include "QV_cDvrInfo.h"
#include "QV_cSett_Event_88.h"
#include "QV_cSett_Network.h"
#include "QV_cSett_Record.h"
#include "QV_cSett_System.h"
#include "QV_cSocket.h"
#include "QV_cUserDB.h"
#include "page_style.h"
#include "qv_messages.h"
#include "setting_packet.h"
#include "store_tr.h"

namespace {

constexpr int kWidth = 650;
constexpr int kHeight = 550;
constexpr int kAdministrator = 0;

constexpr char kUnconfirmedLost[] = "The DVR disconnected; changes not confirmed by the DVR may not have been applied.";
constexpr char kUnsent[] = "The changes that were not applied have not been sent to the DVR.";
constexpr char kUnconfirmedInTime[] =
    "The DVR did not confirm the change; it may or may not have been applied. The setting connection was closed: "
    "open the window again to see the DVR's settings.";

// The operator must hold all rights for what the window does; told when not.
bool IsAdministrator() {
  if (QV_cUserDB::GetPermision() == kAdministrator) return true;
  QV_cUserDB::ShowNotice(Tr("You do not have the rights for this operation."));
  return false;
}

}  // namespace

QV_cPop_SettingDvr::QV_cPop_SettingDvr(QWidget* parent)
    : QDialog(parent),
      m_pTab(new QTabWidget(this)),
      m_pSystem(new QV_cSett_System),
      m_pEvent(new QV_cSett_Event_88),
      m_pRecord(new QV_cSett_Record),
      m_pNetwork(new QV_cSett_Network) {
  setWindowTitle(QStringLiteral("Dialog"));
  page_style::Prepare(this);
  resize(kWidth, kHeight);
  m_pTab->addTab(m_pSystem, Tr("System"));
  m_pTab->addTab(m_pEvent, Tr("Event"));
  m_pTab->addTab(m_pRecord, Tr("Record"));
  m_pTab->addTab(m_pNetwork, Tr("Network"));
  // Until the DVR answers, only the System page (hidden while connecting) can be seen.
  m_pTab->tabBar()->setEnabled(false);
  m_pSystem->hide();
  SetPagesUploadable(false);
  connect(m_pTab, &QTabWidget::currentChanged, this, [this] { OnTcnSelchangeMainTab(); });
  OnInitDialog();  // joins the bus: the window hears the operator log out
}

QV_cPop_SettingDvr::~QV_cPop_SettingDvr() {
  EndSession();
  SortData(nullptr);
  m_pDvrInfo.reset();
}

void QV_cPop_SettingDvr::SetEnvironment(const QString* four) {
  for (int i = 0; i < 4; ++i) m_strEnv[i] = four[i];
}

MessageWindow* QV_cPop_SettingDvr::GetEventWnd() const { return m_pEvent; }

bool QV_cPop_SettingDvr::IsConnected() const { return m_pSocket && m_pSocket->IsLogIn(); }

void QV_cPop_SettingDvr::SetDeadlines(std::chrono::milliseconds uploadAck, std::chrono::milliseconds reply) {
  m_UploadAckTimeout = uploadAck;
  m_ReplyTimeout = reply;
}

void QV_cPop_SettingDvr::resizeEvent(QResizeEvent* event) {
  m_pTab->setGeometry(10, 10, width() - 20, height() - 20);
  QDialog::resizeEvent(event);
}

void QV_cPop_SettingDvr::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_bStarted) return;
  m_bStarted = true;
  Connect();
}

// ---- the session --------------------------------------------------------------------

void QV_cPop_SettingDvr::Connect() {
  if (m_bRetired) return;
  if (!IsAdministrator()) {
    AskToClose();
    return;
  }
  m_pSocket = new QV_cSocket(this);
  m_pSocket->SetReciveWnd(this);
  m_pSocket->SetReplyTimeout(m_ReplyTimeout);
  m_pSocket->SetUploadAckTimeout(m_UploadAckTimeout);
  m_pSocket->SetEnvironment(m_strEnv[2], m_strEnv[3], m_strEnv[0], m_strEnv[1]);
  connect(m_pSocket, &QV_cSocket::connectFinished, this, [this](bool loggedIn) { OnConnectFinished(loggedIn); });
  m_pSocket->Connect();
}

void QV_cPop_SettingDvr::OnConnectFinished(bool loggedIn) {
  if (!m_pSocket) return;
  if (!loggedIn) {
    const QV_cSocket::Failure failure = m_pSocket->GetFailure();
    EndSession();
    QV_cUserDB::ShowNotice(failure == QV_cSocket::Failure::LoginTooLong
                               ? Tr("The DVR's user ID and password together are too long to log in.")
                               : Tr("Can't be opened now."));
    hide();
    return;
  }
  m_pSystem->show();
  SetPagesUploadable(true);
  m_pSocket->RequestHddInfo();
  m_pSocket->RequestDvrVersion();
}

void QV_cPop_SettingDvr::EndSession() {
  m_Staged.clear();
  if (!m_pSocket) return;
  QV_cSocket* socket = m_pSocket;
  m_pSocket = nullptr;
  socket->DisConnect();
  socket->deleteLater();  // this may run inside one of the socket's own messages
}

void QV_cPop_SettingDvr::OnSessionEnded() {
  const QV_cSocket::Ending ending = m_pSocket ? m_pSocket->GetEnding() : QV_cSocket::Ending::None;
  // The protocol numbers nothing: a late acknowledgement could not be told
  // from the answer to a later upload of the same section. The session has
  // ended, so none can arrive; the block keeps what the DVR has confirmed.
  if (ending == QV_cSocket::Ending::NoAcknowledgement) {
    LoseSession(Tr(kUnconfirmedInTime));
    return;
  }
  if (ending == QV_cSocket::Ending::ConnectionLost || ending == QV_cSocket::Ending::NoReply) {
    LoseSession(LossNotice("Connection Error"));
    return;
  }
  // The DVR ended the session: said only when changes did not reach it.
  const bool changesLost = !m_Staged.empty() || HasUnsentEdits();
  const QString lost = LossNotice("Connection Error");
  EndSession();
  if (changesLost) QV_cUserDB::ShowNotice(lost);
  AskToClose();
}

QString QV_cPop_SettingDvr::LossNotice(const char* plain) {
  // The DVR may or may not have applied what it never acknowledged.
  if (!m_Staged.empty()) return Tr(kUnconfirmedLost);
  if (HasUnsentEdits()) return Tr(plain) + "\n\n" + Tr(kUnsent);
  return Tr(plain);
}

bool QV_cPop_SettingDvr::HasUnsentEdits() {
  // A page's "Apply" is on exactly while it holds edits the DVR was not sent.
  CheckPages();
  const auto pages = findChildren<SettingPage*>();
  return std::any_of(pages.begin(), pages.end(), [](const SettingPage* page) { return page->ApplyButton()->isEnabled(); });
}

void QV_cPop_SettingDvr::LoseSession(const QString& notice) {
  EndSession();
  SetPagesUploadable(false);
  CheckPages();
  QV_cUserDB::ShowNotice(notice);
  m_bLossTold = true;
}

void QV_cPop_SettingDvr::OnDvrDisconnected(bool asked) {
  if (m_bRetired) return;
  // The operator's own Disconnect or deletion tells him nothing new.
  if (!asked && !m_bLossTold && (isVisible() || !m_Staged.empty()))
    QV_cUserDB::ShowNotice(LossNotice("The DVR disconnected."));
  m_bLossTold = true;
}

void QV_cPop_SettingDvr::Retire() {
  if (m_bRetired) return;
  m_bRetired = true;
  DeleteWnd();  // off the bus
  EndSession();
  SortData(nullptr);  // the Motion Area page stops the live window's pictures for it
  hide();
}

void QV_cPop_SettingDvr::ReFuseConnect() {
  EndSession();
  SetPagesUploadable(false);
  SortData(nullptr);
  m_pDvrInfo.reset();
}

void QV_cPop_SettingDvr::AskToClose() {
  if (m_bRetired) return;
  hide();
  QV_cUserDB::PostToMainWnd(UM_CLOSE_DVR_SETTING, 0, 0);
}

// ---- replies ------------------------------------------------------------------------

LRESULT QV_cPop_SettingDvr::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_bRetired) return 0;
  switch (msg) {
    case UM_DVR_DATA:
      if (auto* payload = FromParam<QByteArray>(wParam); payload && lParam) {
        OnReceiveData(std::move(*payload), *FromParam<const QV_SPACKET_HEADER>(lParam));
      }
      return 0;
    case UM_DVR_ACK:
      OnReceiveAck(int(wParam), int(lParam));
      return 0;
    case UM_SEND_DVR_SECTION:
      return Send_DvrInfo(FromParam<const char>(wParam), FromParam<const QV_sDvrSection>(lParam));
    case UM_LOGON_CHANGED:
      if (QV_cUserDB::GetPermision() != kAdministrator) {
        EndSession();
        AskToClose();
      }
      return 0;
    default:
      return 0;
  }
}

void QV_cPop_SettingDvr::OnReceiveData(QByteArray payload, const QV_SPACKET_HEADER& header) {
  switch (header.opcode) {
    case dvrsetting::kOpConfig: {
      auto info = std::make_unique<QV_cDvrInfo>();
      // The pages let go of the old block before it is freed.
      SortData(nullptr);
      m_pDvrInfo.reset();
      if (info->SetDvr(std::move(payload)) != 0) {
        QV_cUserDB::ShowNotice(Tr("Wrong Data"));
        ReFuseConnect();
        return;
      }
      m_pDvrInfo = std::move(info);
      SortData(m_pDvrInfo.get());
      return;
    }
    case dvrsetting::kOpVersion:
      m_pSystem->SetDvrVersion(std::vector<std::uint8_t>(payload.begin(), payload.end()));
      m_pTab->tabBar()->setEnabled(true);
      return;
    case dvrsetting::kOpDiskInfo:
      m_pSystem->SetHddInfo(std::vector<std::uint8_t>(payload.begin(), payload.end()));
      return;
    default:
      return;
  }
}

void QV_cPop_SettingDvr::OnReceiveAck(int opcode, int result) {
  if (opcode == dvrsetting::kOpDisconnect) {
    OnSessionEnded();
    return;
  }
  if (!dvrsetting::IsUploadOpcode(opcode)) return;
  const auto staged = std::find_if(m_Staged.begin(), m_Staged.end(),
                                   [opcode](const StagedUpload& u) { return u.opcode == opcode; });
  if (staged != m_Staged.end()) {
    if (result == 0 && m_pDvrInfo) m_pDvrInfo->SetBuff(opcode, staged->bytes.constData(), int(staged->bytes.size()));
    m_Staged.erase(staged);
  }
  // Once nothing is on its way, "Apply" shows what did not reach the DVR.
  if (m_Staged.empty()) CheckPages();
  // The sensor section goes up with the alarm outputs from Setup: one success
  // box for the pair. A failure is always told.
  if (result == 0 && opcode == dvrsetting::kAlarmInSection && m_pEvent->IsSetup()) return;
  QV_cUserDB::ShowNotice(result != 0 ? QStringLiteral("Failure update [ErrCode : %1]").arg(result)
                                     : Tr("Successful update"));
}

// ---- uploads ------------------------------------------------------------------------

int QV_cPop_SettingDvr::Send_DvrInfo(const char* buffer, const QV_sDvrSection* desc) {
  if (m_bRetired || !buffer || !desc || !m_pDvrInfo || !dvrsetting::IsUploadOpcode(desc->opcode)) return 0;
  if (desc->size != m_pDvrInfo->GetBuffSize(desc->opcode) || !IsAdministrator()) return 0;
  if (!IsConnected()) {
    QV_cUserDB::ShowNotice(Tr("Connection Error"));
    return 0;
  }
  m_Staged.push_back({desc->opcode, QByteArray(buffer, desc->size)});
  if (m_pSocket->Send_DvrInfo(buffer, desc) != 0) return 1;
  m_Staged.pop_back();
  QV_cUserDB::ShowNotice(Tr("Connection Error"));
  if (m_Staged.empty()) CheckPages();
  return 0;
}

// ---- pages and tabs -----------------------------------------------------------------

void QV_cPop_SettingDvr::SortData(QV_cDvrInfo* cfg) {
  m_pSystem->SortData(cfg);
  m_pEvent->SortData(cfg);
  m_pRecord->SortData(cfg);
  m_pNetwork->SetDvrInfo(cfg);
}

void QV_cPop_SettingDvr::CheckPages() {
  for (SettingPage* page : findChildren<SettingPage*>()) page->CheckApply();
}

void QV_cPop_SettingDvr::SetPagesUploadable(bool on) {
  for (SettingPage* page : findChildren<SettingPage*>()) page->SetUploadable(on);
}

void QV_cPop_SettingDvr::OnTcnSelchangeMainTab() {
  if (m_pSocket && m_pSocket->IsLogIn()) m_pSocket->Send_Ping();
}

void QV_cPop_SettingDvr::OnBnClickedCancel() {
  EndSession();
  AskToClose();
}

void QV_cPop_SettingDvr::reject() { OnBnClickedCancel(); }

void QV_cPop_SettingDvr::closeEvent(QCloseEvent* event) {
  event->ignore();  // the main window deletes the window
  OnBnClickedCancel();
}
