// The one DVR-setting window: opened for an administrator and a DVR whose
// report connection is logged in, closed when it asks, when its DVR
// disconnects, when the operator logs out and at shut-down.
//
// Closing happens in message handlers, and a handler may run under a nested
// event loop (a question box, a menu) that the window is part of: a closed
// window is retired at once (no session, hidden, off the bus) and freed
// once control is back in the loop that closed it.
#include <QMenuBar>
#include <utility>

#include "CMainFrame.h"
#include "QV_cPop_SettingDvr.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "qv_messages.h"
#include "ui_thread.h"

void CMainFrame::OnOpenDvrSetting(QV_cUserInfo* site) {
  // The request may have been posted before the site was deleted; the
  // operator and the status are checked here, whoever offered the command.
  if (!site || !m_pUpdateData->IsListed(site)) return;
  if (QV_cUserDB::GetPermision() != 0 || site->GetStatus() < 2) return;
  if (m_pSettingDvr) {
    if (m_pSettingDvr->isVisible()) return;  // one window; repeated requests change nothing
    CloseSettingDvr();
  }
  m_pSettingInfo = site;
  const QString environment[4] = {site->m_strUserID, site->m_strPassword, site->m_strAddress,
                                  QString::number(site->m_nCmdPort + 1)};
  m_pSettingDvr = new QV_cPop_SettingDvr(this);
  m_pSettingDvr->SetEnvironment(environment);
  m_pSettingDvr->setWindowTitle(site->m_strName);
  // A close request posted before this window existed was meant for the one
  // before it: requests are handled in the order they were posted, so those
  // ahead of this marker are stale.
  const int serial = m_nSettingFresh = ++m_nSettingSerial;
  QMetaObject::invokeMethod(
      this, [this, serial] { if (m_nSettingFresh == serial) m_nSettingFresh = 0; }, Qt::QueuedConnection);
  // Centred in the client area; showing it starts its connection.
  QRect client = rect();
  client.setTop(menuBar()->isVisible() ? menuBar()->height() : 0);
  const QPoint at(client.left() + int((client.width() - kSettingSize.width()) * 0.5),
                  client.top() + int((client.height() - kSettingSize.height()) * 0.5));
  m_pSettingDvr->setGeometry(QRect(mapToGlobal(at), kSettingSize));
  m_pSettingDvr->show();
  m_pSettingDvr->raise();
}

void CMainFrame::CloseSettingDvr() {
  // Retired while its site is still the setting site: its pages withdraw
  // what they asked of the site's windows.
  if (m_pSettingDvr) m_pSettingDvr->Retire();
  QV_cPop_SettingDvr* window = std::exchange(m_pSettingDvr, nullptr);
  m_pSettingInfo = nullptr;
  if (window) window->deleteLater();
}

void CMainFrame::OnSettingDvrStatus(int id, int status) {
  if (!m_pSettingDvr || !m_pSettingInfo || id != m_pSettingInfo->GetID()) return;
  if (status != 0) {
    PostTo(m_pSettingDvr->GetEventWnd(), UM_DVR_STATE_NOTICE, 0, 0);
    return;
  }
  m_pSettingDvr->OnDvrDisconnected(m_pSettingInfo->ClosedAsked());
  CloseSettingDvr();
}

LRESULT CMainFrame::OnSendDvrSection(WPARAM buffer, LPARAM desc) {
  if (!m_pSettingDvr) return 0;
  return m_pSettingDvr->Send_DvrInfo(FromParam<const char>(buffer), FromParam<const QV_sDvrSection>(desc));
}

QV_cUserInfo* CMainFrame::ListedSettingSite() const { return m_pSettingDvr ? m_pSettingInfo : nullptr; }
