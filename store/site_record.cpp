#include "site_record.h"

#include "QV_cUserInfo.h"
#include "site_text.h"

std::unique_ptr<QV_cUserInfo> NewSite(QV_cUserDB* owner, int id, const QV_sSiteRecord& record) {
  auto site = std::make_unique<QV_cUserInfo>(owner, id);
  site->m_nStatus = 0;
  site->m_strKind = record.kind;
  site->m_strGroup = record.group;
  site->m_strName = record.name;
  site->m_strAddress = record.address;
  site->m_strNID = record.key;
  site->m_strUserID = record.userId;
  site->m_strPassword = record.password;
  site->m_nCmdPort = sitetext::ToInt(record.cmdPort);
  site->m_strDataPort = record.dataPort;
  return site;
}
