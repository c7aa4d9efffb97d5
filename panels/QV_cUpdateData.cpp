// The facade's life, its lookups and the main frame's queries.
#include "QV_cUpdateData.h"

#include "QV_cUserInfo.h"
#include "QV_cUtil.h"
#include "site_text.h"

// The site database exists before InitDB is handed this window, and the window is hidden at once
// because it only answers lookups and bus messages.
QV_cUpdateData::QV_cUpdateData(QWidget* parent) : QWidget(parent), m_pUserDB(std::make_unique<QV_cUserDB>()) {
  setWindowTitle("Update");
  hide();
  m_pUserDB->InitDB(this);
}

QV_cUpdateData::~QV_cUpdateData() { DestroyWindow(); }

// The null check lets the destructor call this again after an explicit call without touching the
// database twice; afterwards every lookup below answers 0, empty or null.
bool QV_cUpdateData::DestroyWindow() {
  if (m_pUserDB) {
    m_pUserDB->Destroy();
    m_pUserDB.reset();
  }
  return true;
}

void QV_cUpdateData::SetMainFrame(MessageWindow* wnd) { QV_cUserDB::SetRegedit(wnd); }
void QV_cUpdateData::CloseProgram() { QV_cUserDB::CloseProgram(); }
void QV_cUpdateData::SetLogOff() { QV_cUserDB::SetLogOff(); }

// ---- lookups -----------------------------------------------------------------------

int QV_cUpdateData::GetUserCount() const {
  // Both must hold: with the database present but nobody logged on, the count is still 0.
  return m_pUserDB && IsLoggedOn() ? m_pUserDB->GetUserCount() : 0;
}

// The total comes from a class-level call of the site database, but still reads 0 once this facade
// has released it.
int QV_cUpdateData::GetGroupCount() const { return m_pUserDB ? QV_cUserDB::GetGroupCount() : 0; }

int QV_cUpdateData::GetGroupCount(int group) const { return m_pUserDB ? m_pUserDB->GetGroupCount(group) : 0; }

QString QV_cUpdateData::GetGroupName(int group) const { return m_pUserDB ? m_pUserDB->GetGroupName(group) : QString(); }

QV_cUserInfo* QV_cUpdateData::GetInfo(int group, int n) const {
  return m_pUserDB ? m_pUserDB->GetInfo(group, n) : nullptr;
}

QV_cUserInfo* QV_cUpdateData::GetInfo(int id) const { return m_pUserDB ? m_pUserDB->GetInfo(id) : nullptr; }

QV_cUserInfo* QV_cUpdateData::GetInfo(const QString& code) const {
  return m_pUserDB ? m_pUserDB->GetInfo(code) : nullptr;
}

QV_cUserInfo* QV_cUpdateData::GetInfo_s(int i) const { return m_pUserDB ? m_pUserDB->GetInfo_s(i) : nullptr; }

// Names are read once, then each site goes to the first group whose name SameGroupName matches; a
// site matching no group is dropped. Example: groups A and B with sites in B, A and X give [[A's
// site], [B's site]], and X's site is left out.
std::vector<std::vector<std::shared_ptr<QV_cUserInfo>>> QV_cUpdateData::SitesByGroup() const {
  const int groups = GetGroupCount();
  std::vector<QString> names;
  for (int g = 0; g < groups; ++g) names.push_back(GetGroupName(g));
  std::vector<std::vector<std::shared_ptr<QV_cUserInfo>>> byGroup(static_cast<std::size_t>(groups));
  for (auto& site : Sites()) {
    for (int g = 0; g < groups; ++g) {
      if (sitetext::SameGroupName(site->m_strGroup, names[std::size_t(g)])) {
        // Moving takes the pointer out of the temporary vector Sites() returned, not out of the
        // database.
        byGroup[std::size_t(g)].push_back(std::move(site));
        break;
      }
    }
  }
  return byGroup;
}

bool QV_cUpdateData::FindItem(const QV_cUserInfo* site, int* group, int* n) const {
  // Positions are those of SitesByGroup, rebuilt on every call, and sites are compared by address;
  // group and n are written only when a match is found.
  const auto byGroup = SitesByGroup();
  for (std::size_t g = 0; g < byGroup.size(); ++g) {
    for (std::size_t i = 0; i < byGroup[g].size(); ++i) {
      if (byGroup[g][i].get() == site) {
        *group = int(g);
        *n = int(i);
        return true;
      }
    }
  }
  return false;
}

QString QV_cUpdateData::GetCurrPath() const { return QV_cUtil::GetCurrPath(1); }
QString QV_cUpdateData::GetSaveFilePath() const { return QV_cUserDB::GetSaveFilePath(); }

void QV_cUpdateData::GetDvrInfo(QComboBox* a, QComboBox* b) {
  if (m_pUserDB) m_pUserDB->GetDvrInfo(a, b);
}

void QV_cUpdateData::CloseLive(MessageWindow* wnd, int ch) {
  // A negative channel never reaches the database.
  if (ch >= 0 && m_pUserDB) m_pUserDB->CloseLive(wnd, ch);
}

// ---- the main frame's queries ---------------------------------------------------------

LRESULT QV_cUpdateData::GetInfoStatus(WPARAM group, LPARAM n) {
  return m_pUserDB ? m_pUserDB->GetInfoStatus(int(group), int(n)) : 0;
}

LRESULT QV_cUpdateData::GetInfoCount(WPARAM, LPARAM pair) {
  // pair points at two ints {group, position}; a null pointer answers 0.
  const int* item = FromParam<const int>(pair);
  return item && m_pUserDB ? m_pUserDB->GetInfoCount(item[0], item[1]) : 0;
}

LRESULT QV_cUpdateData::GetGroupCount(WPARAM name, LPARAM group) {
  const QString* text = FromParam<const QString>(name);
  // The name sent must equal this group's current name, letter case ignored; otherwise the query
  // counts nothing.
  if (!text || !m_pUserDB || text->compare(GetGroupName(int(group)), Qt::CaseInsensitive) != 0) return 0;
  return m_pUserDB->GetGroupCount_Con(int(group));
}

int QV_cUpdateData::GetRealDvr(int id) const {
  // Walks list positions until GetInfo_s returns null; an id lowered by kPlaybackSel matches the
  // same DVR. The 0 returned when nothing matches cannot be told apart from a match at position 0.
  for (int i = 0; QV_cUserInfo* site = GetInfo_s(i); ++i) {
    if (site->GetID() == id || site->GetID() == id - QV_cUserInfo::kPlaybackSel) return i;
  }
  return 0;
}

// ---- SiteRoster ---------------------------------------------------------------------

bool QV_cUpdateData::IsLoggedOn() const { return !QV_cUserDB::GetgUser().isEmpty(); }

std::vector<std::shared_ptr<QV_cUserInfo>> QV_cUpdateData::Sites() const {
  return m_pUserDB ? m_pUserDB->GetSites() : std::vector<std::shared_ptr<QV_cUserInfo>>();
}

// Flattens SitesByGroup, so the order follows the group list, and sites in no known group are left
// out.
std::vector<std::shared_ptr<QV_cUserInfo>> QV_cUpdateData::SitesInTreeOrder() const {
  std::vector<std::shared_ptr<QV_cUserInfo>> ordered;
  for (auto& group : SitesByGroup()) {
    for (auto& site : group) ordered.push_back(std::move(site));
  }
  return ordered;
}

bool QV_cUpdateData::IsListed(const QV_cUserInfo* site) const {
  return m_pUserDB && m_pUserDB->IsListed(site);
}
