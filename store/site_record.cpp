/*
 * Builds a site object from an address-book record and owns it through a shared_ptr. Its deleter
 * deletes the site at once on the user-interface thread, and from any other thread posts the
 * delete there.
 */
#include "site_record.h"

#include "QV_cUserInfo.h"
#include "site_text.h"
#include "ui_thread.h"

namespace {

void FreeOnUiThread(QV_cUserInfo* site) {
  if (IsUiThread()) {
    delete site;
  } else {
    PostToUiThread([site] { delete site; });
  }
}

}  // namespace

std::shared_ptr<QV_cUserInfo> NewSite(QV_cUserDB* owner, int id, const QV_sSiteRecord& record) {
  std::shared_ptr<QV_cUserInfo> site(new QV_cUserInfo(owner, id), FreeOnUiThread);
  site->m_nStatus = 0;
  site->m_strKind = record.kind;
  site->m_strGroup = record.group;
  site->m_strName = record.name;
  site->m_strAddress = record.address;
  site->m_strNID = record.key;
  site->m_strUserID = record.userId;
  site->m_strPassword = record.password;
  // The command port is the only value turned into a number; the data port stays text.
  site->m_nCmdPort = sitetext::ToInt(record.cmdPort);
  site->m_strDataPort = record.dataPort;
  return site;
}
