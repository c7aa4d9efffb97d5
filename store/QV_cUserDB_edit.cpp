// Adding, renaming and deleting groups and sites. Each change of the tables
// runs in one transaction, so the UserInfo, Group and MapInfo rows never
// disagree; memory follows only when the transaction went through.
#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "db_statement.h"
#include "qv_messages.h"
#include "site_record.h"
#include "site_text.h"
#include "store_tr.h"

namespace {

const char* const kSameGroupName = "Same group name is already existed.";  // shown untranslated
const char* const kNoParentKey = "DB_ERROR";  // parent of a site whose group has no map row

// Tells why name cannot be a group name; false when it can.
bool RefuseGroupName(const QString& name) {
  if (sitetext::PassesNameRule(name)) return false;
  // An empty name gets the group-name notice, and any other name that fails the rule gets the
  // first-character notice. Either way the caller stops.
  QV_cUserDB::ShowNotice(Tr(name.isEmpty() ? "GROUP Name Error" : "First Character Error"));
  return true;
}

// The DVR's user ID and password go out as one "login %s %s \n" line.
bool RefuseLogInWords(const QString& userId, const QString& password) {
  // Both words must pass. A space inside either one would split the login line into more words
  // than the two it carries.
  if (sitetext::IsCommandWord(userId) && sitetext::IsCommandWord(password)) return false;
  QV_cUserDB::ShowNotice(Tr("The DVR user ID and password may not contain spaces or control characters."));
  return true;
}

// Runs fn in one transaction; false (and the tables unchanged) when the
// database refused a statement.
template <typename Fn>
bool RunTransaction(SqlDatabase& db, Fn&& fn) {
  // Every caller relies on this notice and just returns false. The in-memory lists are changed
  // only after a true result.
  if (dbstatement::RunInTransaction(db, "site database", fn)) return true;
  QV_cUserDB::ShowNotice(Tr("The site database refused the change."));
  return false;
}

}  // namespace

// Lower levels carry more rights: a user passes when their level is at or below maxLevel. Every
// caller in this file passes 0, so a user at level 1 is refused with the notice.
bool QV_cUserDB::CheckPermision(int maxLevel) {
  if (GetPermision() <= maxLevel) return true;
  ShowNotice(Tr("You do not have the rights for this operation."));
  return false;
}

bool QV_cUserDB::IsGroupNameTaken(const QString& name, int except) {
  std::lock_guard lock(s_csGroup);
  // except is the index of a group being renamed and is skipped; -1 skips none. The comparison
  // uses the sitetext group-name rule, not plain equality.
  for (std::size_t g = 0; g < m_arrGroup.size(); ++g) {
    if (int(g) != except && sitetext::SameGroupName(m_arrGroup[g], name)) return true;
  }
  return false;
}

std::vector<QV_cUserInfo*> QV_cUserDB::SitesOfGroup(const QString& name) const {
  // The pointers are gathered under m_csUser, and the lock is not held while the caller uses them.
  std::vector<QV_cUserInfo*> sites;
  std::lock_guard lock(m_csUser);
  for (const auto& site : m_arrUser) {
    if (sitetext::SameGroupName(site->m_strGroup, name)) sites.push_back(site.get());
  }
  return sites;
}

bool QV_cUserDB::CreateGroup(const QString& name, const QString& path) {
  if (!CheckPermision(0) || RefuseGroupName(name)) return false;
  // This uses the shared connection rather than m_pConnection. A null connection refuses the group
  // without a notice.
  auto db = GetConnection();
  if (!db) return false;
  if (IsGroupNameTaken(name, -1)) {
    ShowNotice(kSameGroupName);
    return false;
  }
  const QString key = GetIdentID();
  // The group row and its top-level map row are written together. The '-1' in str_pID marks the
  // row that InsertDvr later looks up as the parent of the group's DVRs.
  const bool stored = RunTransaction(*db, [&] {
    db->Exec("INSERT INTO [Group] (strName, strMap) VALUES (?, ?)", {name, path});
    db->Exec(
        "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
        "VALUES (?, ?, ?, '-1', '0.1', '0.2', '0.', ?)",
        {key, name, name, path});
  });
  if (!stored) return false;
  {
    // The group joins the list only once its rows are stored. After that, every registered window
    // is told.
    std::lock_guard lock(s_csGroup);
    m_arrGroup.push_back(name);
  }
  QVMessage(UM_SITES_CHANGED, 0, 0);
  return true;
}

bool QV_cUserDB::DeleteGroup(int i) {
  if (!CheckPermision(0)) return false;
  // i counts from the second entry. With three groups, i = 1 deletes entry 2, while i = 2 gives 3
  // < 4 and is refused.
  if (i < 0 || GetGroupCount() < i + 2) {
    ShowNotice("Delete Group Error Code = 0x01");
    return false;
  }
  if (m_bNotReady) return false;
  const QString name = GetGroupName_s(i + 1);
  const QString text = QString("%1 %2\n\n %3").arg(Tr("Are you sure to delete Group :"), name,
                                                   Tr("Group will be deleted with DVR"));
  if (!AskConfirm(Tr("Delete Group"), text)) return false;
  {
    // The question ran an event loop: the group may have gone meanwhile.
    std::lock_guard lock(s_csGroup);
    if (std::find(m_arrGroup.begin(), m_arrGroup.end(), name) == m_arrGroup.end()) return false;
  }
  // Every match ignores case, so rows spelled with other capitals go too, including all of the
  // group's DVR rows.
  const bool stored = RunTransaction(*m_pConnection, [&] {
    m_pConnection->Exec("DELETE FROM [Group] WHERE strName = ? COLLATE NOCASE", {name});
    m_pConnection->Exec("DELETE FROM MapInfo WHERE strGName = ? COLLATE NOCASE", {name});
    m_pConnection->Exec("DELETE FROM UserInfo WHERE strGroupName = ? COLLATE NOCASE", {name});
  });
  if (!stored) return false;
  // The sites are disconnected before they are freed, in the same order Destroy uses, and only
  // after the transaction succeeded.
  const std::vector<QV_cUserInfo*> sites = SitesOfGroup(name);
  for (QV_cUserInfo* site : sites) {
    site->DisConnect(0);
    site->m_bLiveClosed = 1;
  }
  FreeSites(sites);
  {
    std::lock_guard lock(s_csGroup);
    auto it = std::find(m_arrGroup.begin(), m_arrGroup.end(), name);
    // The in-memory entry is removed by exact match, the same match used to check that it still
    // exists.
    if (it != m_arrGroup.end()) m_arrGroup.erase(it);
  }
  QVMessage(UM_SITES_CHANGED, 0, 0);
  return true;
}

bool QV_cUserDB::ChangeUserInfo(const QString* oldName, const QString* newName) {
  if (!oldName || !newName || !CheckPermision(0) || RefuseGroupName(*newName)) return false;
  if (m_bNotReady) return false;
  int g = -1;
  {
    std::lock_guard lock(s_csGroup);
    // The old name must be in the list exactly, not ignoring case. Its index g is what the
    // duplicate check then skips.
    auto it = std::find(m_arrGroup.begin(), m_arrGroup.end(), *oldName);
    if (it != m_arrGroup.end()) g = int(it - m_arrGroup.begin());
  }
  if (g < 0) return false;
  // A case-only change of the group's own name is allowed; any other name
  // equal to a group's ignoring case is not.
  if (*newName == *oldName || IsGroupNameTaken(*newName, g)) {
    ShowNotice(kSameGroupName);
    return false;
  }
  const QString& from = *oldName;
  const QString& to = *newName;
  const bool stored = RunTransaction(*m_pConnection, [&] {
    m_pConnection->Exec("UPDATE [Group] SET strName = ? WHERE strName = ? COLLATE NOCASE", {to, from});
    m_pConnection->Exec("UPDATE UserInfo SET strGroupName = ? WHERE strGroupName = ? COLLATE NOCASE", {to, from});
    // Only the group's top-level map row carries the group name in strOName; DVR map rows keep
    // their own names there.
    m_pConnection->Exec("UPDATE MapInfo SET strOName = ? WHERE str_pID = '-1' AND strOName = ? COLLATE NOCASE",
                        {to, from});
    m_pConnection->Exec("UPDATE MapInfo SET strGName = ? WHERE strGName = ? COLLATE NOCASE", {to, from});
  });
  if (!stored) return false;
  // Memory follows the commit: each site of the old group, and then list entry g, take the new
  // name.
  for (QV_cUserInfo* site : SitesOfGroup(from)) site->m_strGroup = to;
  SetGroupName(g, &to);
  return true;
}

bool QV_cUserDB::InsertDvr(const QString* record) {
  if (!record || !CheckPermision(0) || m_bNotReady) return false;
  // The record's fields are read by position: 1 group name, 2 site name, 3 address, 4 command
  // port, 5 user ID, 6 password, 7 group index, 8 kind, 9 data port. Group index 0 is the top
  // level and is refused.
  const int g = sitetext::ToInt(record[7]);
  if (g < 1 || g >= GetGroupCount()) {
    // The top level holds no DVRs: its map is the map of the groups.
    ShowNotice(Tr("Choose a group for the DVR."));
    return false;
  }
  if (RefuseLogInWords(record[5], record[6])) return false;
  // A new ID is made only while the list is below kMaxSites. A negative result from either branch
  // ends with the full-book notice.
  const int id = GetUserCount() < kMaxSites ? CreateUserID() : -1;
  if (id < 0) {
    ShowNotice(Tr("No more DVRs can be registered: the address book holds %1.").arg(kMaxSites));
    return false;
  }
  const QString key = GetIdentID();
  const QString kind = GetDvrKind(record[8]);
  const bool stored = RunTransaction(*m_pConnection, [&] {
    m_pConnection->Exec(
        "INSERT INTO UserInfo (nDvrKind, strName, strGroupName, strAdress, strId, strPwd, nCmdPort, str_nID, "
        "nDataPort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {kind, record[2], record[1], record[3], record[5], record[6], record[4], key, record[9]});
    const SqlRows parent = m_pConnection->Query(
        "SELECT str_nID FROM MapInfo WHERE str_pID = '-1' AND strOName = ? COLLATE NOCASE LIMIT 1", {record[1]});
    // The parent is the group's top-level map row. When that row is missing or its key is empty,
    // the site's map row takes kNoParentKey as its parent.
    const QString parentKey = parent.empty() || parent[0][0].isEmpty() ? QString(kNoParentKey) : parent[0][0];
    m_pConnection->Exec(
        "INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath) "
        "VALUES (?, ?, ?, ?, '0.1', '0.2', '0.', 'Insert New Path')",
        {key, record[1], record[2], parentKey});
  });
  if (!stored) return false;
  auto site = NewSite(this, id,
                      {.kind = kind, .group = record[1], .name = record[2], .address = record[3], .key = key,
                       .userId = record[5], .password = record[6], .cmdPort = record[4], .dataPort = record[9]});
  // The site goes where GetInsertNumber says for group g. The position is clamped to the list
  // size, so an out-of-range position appends the site.
  const int position = GetInsertNumber(g);
  {
    std::lock_guard lock(m_csUser);
    const auto at = std::min<std::size_t>(std::size_t(position), m_arrUser.size());
    m_arrUser.insert(m_arrUser.begin() + std::ptrdiff_t(at), std::move(site));
  }
  QVMessage(UM_SITES_CHANGED, 0, 0);
  return true;
}

bool QV_cUserDB::DeleteDvr(int g, int n) {
  if (!CheckPermision(0)) return false;
  QV_cUserInfo* site = GetInfo(g, n);
  if (!site || m_bNotReady) return false;
  const QString text = QString("%1\n\n %2").arg(Tr("If DVR is connected to K'ARV, it will be disconnected."),
                                               Tr("Are you sure you wish to continue?"));
  // The key is kept because, after the question returns, the pointer may no longer name a listed
  // site.
  const QString key = site->m_strNID;
  if (!AskConfirm(Tr("Disconnect"), text)) return false;
  site = GetInfo(key);  // the question ran an event loop: look the site up again
  if (!site || site->m_strNID != key) return false;
  const bool stored = RunTransaction(*m_pConnection, [&] {
    m_pConnection->Exec("DELETE FROM UserInfo WHERE str_nID = ?", {key});
    // This removes the site's own map row and every map row whose parent it is.
    m_pConnection->Exec("DELETE FROM MapInfo WHERE str_nID = ? OR str_pID = ?", {key, key});
  });
  if (!stored) return false;
  site->DisConnect(0);
  site->m_bLiveClosed = 1;
  FreeSites({site});
  QVMessage(UM_SITES_CHANGED, 0, 0);
  return true;
}

bool QV_cUserDB::SetDvrInfo(const QString& key, const QString* record) {
  if (!record || !CheckPermision(0) || m_bNotReady) return false;
  if (RefuseLogInWords(record[3], record[4])) return false;
  const QString kind = GetDvrKind(record[5]);
  int changed = 0;
  const bool stored = RunTransaction(*m_pConnection, [&] {
    // Record positions here are: 0 name, 1 address, 2 command port, 3 user ID, 4 password, 5 kind,
    // 6 data port. changed counts the updated UserInfo rows; zero means no row has this key, so
    // MapInfo is left alone and false is returned.
    changed = m_pConnection->Exec(
        "UPDATE UserInfo SET strName = ?, strAdress = ?, nCmdPort = ?, strId = ?, strPwd = ?, nDvrKind = ?, "
        "nDataPort = ? WHERE str_nID = ?",
        {record[0], record[1], record[2], record[3], record[4], kind, record[6], key});
    if (changed > 0) m_pConnection->Exec("UPDATE MapInfo SET strOName = ? WHERE str_nID = ?", {record[0], key});
  });
  if (!stored || changed == 0) return false;
  QV_cUserInfo* found = nullptr;
  {
    // The site is found under m_csUser but is changed after the lock is released.
    std::lock_guard lock(m_csUser);
    for (const auto& site : m_arrUser) {
      if (site->m_strNID == key) {
        found = site.get();
        break;
      }
    }
  }
  if (found) {
    // The site's report thread reads its key and name: it ends first.
    found->DisConnect(0);
    found->UpdateDvrInfo(record);
  }
  // The map element is renamed even when no site in memory has this key.
  RenameMapElement(key, record[0]);
  return true;
}

void QV_cUserDB::SetSelectEcho(QV_cUserInfo* site, const QPoint* choice) {
  if (!site || !choice) return;
  // choice packs the request: a non-zero x asks for playback and y is the channel. A channel that
  // is out of range or not enabled for that mode sets m_bEchoResult to 0 and changes nothing else.
  const bool playback = choice->x() != 0;
  const int ch = choice->y();
  const bool enabled =
      ch >= 0 && ch < QV_cUserInfo::kMaxChannel && (playback ? site->m_bSearch[ch] : site->m_bLive[ch]) != 0;
  if (!enabled) {
    site->m_bEchoResult = 0;
    return;
  }
  // The chosen mode's flag toggles, and the other mode's flag on the same channel is cleared.
  if (playback) {
    site->m_bLiveEcho[ch] = 0;
    site->m_bSearchEcho[ch] = site->m_bSearchEcho[ch] ? 0 : 1;
  } else {
    site->m_bSearchEcho[ch] = 0;
    site->m_bLiveEcho[ch] = site->m_bLiveEcho[ch] ? 0 : 1;
  }
  site->m_bEchoResult = 1;
  std::lock_guard lock(m_csUser);
  // Every other channel of every site is then cleared, so at most one site channel keeps an echo
  // flag. For example, turning on live echo for channel 2 of one site clears channel 5 of another.
  for (const auto& other : m_arrUser) {
    for (int c = 0; c < QV_cUserInfo::kMaxChannel; ++c) {
      if (other.get() == site && c == ch) continue;
      other->m_bLiveEcho[c] = 0;
      other->m_bSearchEcho[c] = 0;
    }
  }
}

void QV_cUserDB::CloseLive(MessageWindow* wnd, int i) {
  // An index with no site skips straight to removing the window, so the window leaves the list
  // either way.
  if (QV_cUserInfo* site = GetInfo_s(i)) {
    site->DisConnect(1);
    site->m_bLiveClosed = 1;
  }
  DeleteWnd(wnd);
}
