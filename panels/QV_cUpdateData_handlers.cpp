// The facade's bus handlers and the group and DVR requests. Each checks the
// operator's rights here, where it runs, whatever the menus offered.
#include <QPoint>

#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "menu/site_menu.h"
#include "operator_rights.h"
#include "panel_text.h"
#include "qv_messages.h"
#include "site_text.h"

namespace {

// The first site whose identity code is code, compared exactly.
QV_cUserInfo* SiteByExactCode(const QV_cUpdateData& data, const QString& code) {
  for (const auto& site : data.Sites()) {
    if (site->m_strNID == code) return site.get();
  }
  return nullptr;
}

}  // namespace

LRESULT QV_cUpdateData::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_pUserDB) return 0;
  switch (msg) {
    case UM_GET_MAP_INFO: return OnGetMapInfo(wParam, lParam);
    case UM_TREE_COMMAND: return OnMenuMessage(wParam, lParam);
    case UM_RENAME_GROUP: return OnChangeGroupName(wParam, lParam);
    case UM_DISCONNECT_BY_KEY: return OnChangeUserInfo(wParam, lParam);
    case UM_CHANGE_DVR: return OnChangeUserInfo_02(wParam, lParam);
    case UM_CREATE_DVR: return OnCreateDvr(wParam, lParam);
    case UM_SELECT_AUDIO: return OnSelectEcho(wParam, lParam);
    default: return 0;
  }
}

void QV_cUpdateData::CreateGroup() {
  if (RequireAdministrator()) QV_cUserDB::QVMessage(UM_SHOW_POPUP, 10, 0);
}

void QV_cUpdateData::CreateDvr(int group) {
  if (RequireAdministrator()) QV_cUserDB::QVMessage(UM_SHOW_POPUP, 20, LPARAM(group));
}

void QV_cUpdateData::DeleteGroup(int group) {
  if (RequireAdministrator() && m_pUserDB) m_pUserDB->DeleteGroup(group);
}

void QV_cUpdateData::SetTest(UINT tag) {
  if (tag != 0) {
    QV_cUserDB::QVMessage(UM_SHOW_NAME_TAG, tag, 0);
  } else {
    QV_cUserDB::QVMessage(UM_HIDE_NAME_TAG, 0, 0);
  }
}

LRESULT QV_cUpdateData::OnGetMapInfo(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0 && lParam == -1) {
    QV_cUserDB::QVMessage(UM_MAP_ELEMENTS, AsWParam(m_pUserDB->GetMapPtr()), 0);
  } else {
    m_pUserDB->GetMapInfo(FromParam<const QV_cUserInfo>(wParam), int(lParam));
  }
  return 0;
}

LRESULT QV_cUpdateData::OnMenuMessage(WPARAM id, LPARAM pair) {
  const QPoint* item = FromParam<const QPoint>(pair);
  if (!item) return 0;
  const int group = item->x();
  const int n = item->y();
  if (n < 0) {
    switch (id) {
      case site_menu::kCmdNewGroup: CreateGroup(); break;
      case site_menu::kCmdDeleteGroup: DeleteGroup(group); break;
      case site_menu::kCmdNewDvr: CreateDvr(group); break;
      default: break;
    }
    return 0;
  }
  QV_cUserInfo* site = GetInfo(group, n);
  if (!site) return 0;
  switch (id) {
    case site_menu::kCmdConnect:
      if (RequireLogOn()) site->Connect(0);
      break;
    case site_menu::kCmdDisconnect:
      site->DisConnect(0);
      site->m_bLiveClosed = 1;
      break;
    case site_menu::kCmdLiveStop:
      site->DisConnect(1);
      site->m_bLiveClosed = 1;
      break;
    case site_menu::kCmdLivePlay:
      if (RequireLogOn()) site->Connect(1);
      break;
    case site_menu::kCmdDeleteDvr:
      if (RequireAdministrator()) m_pUserDB->DeleteDvr(group, n);
      break;
    default: break;
  }
  return 0;
}

LRESULT QV_cUpdateData::OnChangeGroupName(WPARAM oldName, LPARAM newName) {
  // The site database refuses a name equal to another group's (letter case
  // ignored, as it matches group names) and the group's own name, telling why.
  const QString* from = FromParam<const QString>(oldName);
  const QString* to = FromParam<const QString>(newName);
  if (!from || !to || !m_pUserDB->ChangeUserInfo(from, to)) return 0;
  m_pUserDB->ChangeMapInfo(from, to);
  QV_cUserDB::QVMessage(UM_DB_CHANGED, 0, 0);
  return 0;
}

LRESULT QV_cUpdateData::OnChangeUserInfo(WPARAM, LPARAM code) {
  const QString* key = FromParam<const QString>(code);
  if (!key) return 0;
  if (QV_cUserInfo* site = SiteByExactCode(*this, *key)) {
    site->DisConnect(0);
    site->m_bLiveClosed = 1;
  }
  return 0;
}

LRESULT QV_cUpdateData::OnChangeUserInfo_02(WPARAM code, LPARAM fields) {
  const QString* key = FromParam<const QString>(code);
  const QString* record = FromParam<const QString>(fields);  // name, address, port, user ID, password, model, automatic
  if (!key || !record) return 0;
  QV_cUserInfo* site = SiteByExactCode(*this, *key);
  if (!site) return 0;
  for (const auto& other : Sites()) {
    if (other.get() != site && other->m_strName == record[0]) {
      QV_cUserDB::ShowNotice("Same DVR name is already existed.");
      return 0;
    }
  }
  // Refused before the DVR is disconnected, not after.
  if (!RequireAdministrator()) return 0;
  if (!sitetext::IsCommandWord(record[3]) || !sitetext::IsCommandWord(record[4])) {
    QV_cUserDB::ShowNotice(PanelText("The DVR user ID and password may not contain spaces or control characters."));
    return 0;
  }
  site->DisConnect(0);
  m_pUserDB->SetDvrInfo(*key, record);
  QV_cUserDB::QVMessage(UM_DB_CHANGED, 0, 0);
  site->m_bLiveClosed = 0;
  return 0;
}

LRESULT QV_cUpdateData::OnCreateDvr(WPARAM fields, LPARAM) {
  // The site database refuses, and tells why: no administrator, no group,
  // a user ID or password that cannot go into a log-in line, a full book.
  if (const QString* record = FromParam<const QString>(fields)) m_pUserDB->InsertDvr(record);
  return 0;
}

LRESULT QV_cUpdateData::OnSelectEcho(WPARAM site, LPARAM choice) {
  m_pUserDB->SetSelectEcho(FromParam<QV_cUserInfo>(site), FromParam<const QPoint>(choice));
  return 0;
}
