// Finding groups and sites, new keys and ids, DVR model names, and the
// shared grid selection.
#include <QComboBox>
#include <QThread>
#include <time.h>

#include <algorithm>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "site_text.h"

// Answers lookups over the site list, each under m_csUser: by database key, by position inside a
// group, by site id, or by raw index. Group names live in the static m_arrGroup under s_csGroup,
// and each method copies the name it needs before it takes m_csUser, so the two locks are never
// held together. The file also hands out free site ids and unique text keys, and turns DVR model
// names into kind codes and back. It fills combo boxes from the UserInfo table and keeps the
// static m_arrSelect, a plain list of ints with index-checked accessors.
std::vector<int> QV_cUserDB::m_arrSelect;

QV_cUserInfo* QV_cUserDB::GetInfo(const QString& key) const {
  std::lock_guard lock(m_csUser);
  for (const auto& site : m_arrUser) {
    if (site->m_strNID.compare(key, Qt::CaseInsensitive) == 0) return site.get();
  }
  return nullptr;
}

// n counts only the sites of group g, in list order. For example, with the list [A, B, A] and
// group A, n = 1 gives the third site. A negative n, or a g outside the groups, gives null.
QV_cUserInfo* QV_cUserDB::GetInfo(int g, int n) const {
  if (g < 0 || g >= GetGroupCount() || n < 0) return nullptr;
  const QString group = GetGroupName_s(g);
  std::lock_guard lock(m_csUser);
  int position = 0;
  for (const auto& site : m_arrUser) {
    if (sitetext::SameGroupName(site->m_strGroup, group) && position++ == n) return site.get();
  }
  return nullptr;
}

QV_cUserInfo* QV_cUserDB::GetInfo(int id) const {
  if (id < 0) return nullptr;
  std::lock_guard lock(m_csUser);
  for (const auto& site : m_arrUser) {
    if (site->GetID() == id) return site.get();
  }
  return nullptr;
}

// The site's group and position are found by scanning the groups. For each candidate group,
// GetInfo(group, position) is called until it returns null or returns this very site. g and n are
// written only on success and are left untouched when null is returned.
QV_cUserInfo* QV_cUserDB::FindSite(const QString& key, int* g, int* n) {
  const QV_cUserDB* owner = nullptr;
  {
    std::lock_guard lock(s_csCon);
    owner = s_pOwner;
  }
  QV_cUserInfo* site = owner && !key.isEmpty() ? owner->GetInfo(key) : nullptr;
  if (!site) return nullptr;
  // This uses the same SameGroupName test as GetInfo(g, n), so the position found here is the one
  // GetInfo(g, n) would take back.
  for (int group = 0; group < GetGroupCount(); ++group) {
    if (!sitetext::SameGroupName(GetGroupName_s(group), site->m_strGroup)) continue;
    for (int position = 0;; ++position) {
      const QV_cUserInfo* member = owner->GetInfo(group, position);
      if (!member) break;
      if (member != site) continue;
      if (g) *g = group;
      if (n) *n = position;
      return site;
    }
  }
  return nullptr;
}

// i indexes the raw list order, not a position inside a group.
QV_cUserInfo* QV_cUserDB::GetInfo_s(int i) const {
  std::lock_guard lock(m_csUser);
  if (i < 0 || i >= int(m_arrUser.size())) return nullptr;
  return m_arrUser[std::size_t(i)].get();
}

bool QV_cUserDB::IsListed(const QV_cUserInfo* site) const {
  if (!site) return false;
  std::lock_guard lock(m_csUser);
  return std::any_of(m_arrUser.begin(), m_arrUser.end(), [site](const auto& listed) { return listed.get() == site; });
}

// Returns a copy of the shared pointers. Callers can walk it without holding m_csUser, and the
// sites stay alive while they do.
std::vector<std::shared_ptr<QV_cUserInfo>> QV_cUserDB::GetSites() const {
  std::lock_guard lock(m_csUser);
  return m_arrUser;
}

int QV_cUserDB::GetUserCount() const {
  std::lock_guard lock(m_csUser);
  return int(m_arrUser.size());
}

int QV_cUserDB::GetGroupCount() {
  std::lock_guard lock(s_csGroup);
  return int(m_arrGroup.size());
}

int QV_cUserDB::GetGroupCount(int g) const {
  if (g < 0 || g >= GetGroupCount()) return 0;
  const QString group = GetGroupName_s(g);
  std::lock_guard lock(m_csUser);
  return int(std::count_if(m_arrUser.begin(), m_arrUser.end(),
                           [&](const auto& site) { return sitetext::SameGroupName(site->m_strGroup, group); }));
}

// Counts only the sites of group g whose status is above 1.
int QV_cUserDB::GetGroupCount_Con(int g) const {
  if (g < 0 || g >= GetGroupCount()) return 0;
  const QString group = GetGroupName_s(g);
  std::lock_guard lock(m_csUser);
  return int(std::count_if(m_arrUser.begin(), m_arrUser.end(), [&](const auto& site) {
    return sitetext::SameGroupName(site->m_strGroup, group) && site->GetStatus() > 1;
  }));
}

QString QV_cUserDB::GetGroupName_s(int g) {
  std::lock_guard lock(s_csGroup);
  if (g < 0 || g >= int(m_arrGroup.size())) return {};
  return m_arrGroup[std::size_t(g)];
}

void QV_cUserDB::SetGroupName(int g, const QString* name) {
  std::lock_guard lock(s_csGroup);
  if (!name || g < 0 || g >= int(m_arrGroup.size())) return;
  m_arrGroup[std::size_t(g)] = *name;
}

int QV_cUserDB::GetInfoStatus(int g, int n) const {
  const QV_cUserInfo* site = GetInfo(g, n);
  return site ? site->GetStatus() : 0;
}

// Maps the site's status to a count: 1 gives 3; 2, 4, 12, 14 and 16 give 4; any other status (0,
// -1) gives 2. A missing site gives 0.
int QV_cUserDB::GetInfoCount(int g, int n) const {
  const QV_cUserInfo* site = GetInfo(g, n);
  if (!site) return 0;
  switch (site->GetStatus()) {
    case 1: return 3;
    case 2: case 4: case 12: case 14: case 16: return 4;
    default: return 2;
  }
}

// Sums the sizes of groups 1 through g, capped at the last group; group 0 is never added. For
// example, with group sizes [5, 2, 3], g = 2 gives 2 + 3 = 5.
int QV_cUserDB::GetInsertNumber(int g) const {
  const int groups = GetGroupCount();
  int position = 0;
  for (int k = 1; k <= g && k < groups; ++k) position += GetGroupCount(k);
  return position;
}

// Returns the smallest id from 0 to kMaxSites that no listed site uses, or -1 when every one is
// taken.
int QV_cUserDB::CreateUserID() const {
  std::lock_guard lock(m_csUser);
  for (int id = 0; id <= kMaxSites; ++id) {
    const bool taken =
        std::any_of(m_arrUser.begin(), m_arrUser.end(), [id](const auto& site) { return site->GetID() == id; });
    if (!taken) return id;
  }
  return -1;
}

namespace {

// Milliseconds since the machine started, as a signed 32-bit count.
std::int32_t TickCount() {
  // The monotonic clock is used, so changes to the wall clock do not move the count.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
  // Keeping only the low 32 bits makes the count wrap about every 49.7 days, and the signed cast
  // turns the upper half negative.
  return std::int32_t(std::uint32_t(ms));
}

}  // namespace

QString QV_cUserDB::GetIdentID() {
  // Keys are compared as text everywhere: two made in the same millisecond
  // would name two rows at once, so a repeat waits for the next tick.
  static std::mutex mutex;
  static QString last;
  std::lock_guard lock(mutex);
  QString key;
  // A key has the form "<seconds>:<tick>". It is compared only with the last key this process
  // made, and the static mutex makes concurrent callers take turns.
  for (;;) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    utc.tm_isdst = -1;
    key = QString("%1:%2").arg(qint64(std::mktime(&utc))).arg(TickCount());
    if (key != last) break;
    QThread::msleep(1);
  }
  last = key;
  return key;
}

// The text "DB Error[...]" is returned for any model other than these two; it is not a kind code.
QString QV_cUserDB::GetDvrKind(const QString& model) {
  if (model.compare("TR630", Qt::CaseInsensitive) == 0) return "2";
  if (model.compare("TR9716", Qt::CaseInsensitive) == 0) return "3";
  return "DB Error[QV_cUserDB::GetDvrKind]";
}

// Inverse mapping by index into kModels: "0" gives TR410, and "3" gives TR9716. Any other code
// gives the failure text.
QString QV_cUserDB::GetDvrKind_s(const QString& code) {
  static const char* const kModels[] = {"TR410", "TR520", "TR630", "TR9716"};
  for (int kind = 0; kind < 4; ++kind) {
    if (code.compare(QString::number(kind), Qt::CaseInsensitive) == 0) return kModels[kind];
  }
  return "Failure [QV_cUserDB::GetDvrKind_s]";
}

// out must have room for seven strings, which are filled in SELECT column order. out is left
// unchanged when no row matches, and also when the query throws an SqlError, which is swallowed
// here.
void QV_cUserDB::GetDvrInfo(const QString& key, QString* out) {
  auto db = GetConnection();
  if (!db || !out) return;
  try {
    const SqlRows rows = db->Query(
        "SELECT strGroupName, strAdress, nCmdPort, strId, strPwd, nDvrKind, nDataPort FROM UserInfo "
        "WHERE str_nID = ? LIMIT 1",
        {key});
    if (rows.empty()) return;
    for (int i = 0; i < 7; ++i) out[i] = rows[0][std::size_t(i)];
  } catch (const SqlError&) {
  }
}

void QV_cUserDB::GetDvrInfo(QComboBox* box, QComboBox* box2) {
  // Both boxes are reset to just "ALL" before the query. A store that is not ready, or a query
  // that fails, leaves them that way.
  for (QComboBox* b : {box, box2}) {
    if (!b) continue;
    b->clear();
    b->addItem("ALL");
  }
  if (m_bNotReady) return;
  SqlRows rows;
  try {
    // Rows are sorted by group and then by name, each first ignoring case and then with case as
    // the tie-break, and at most kMaxSites rows are returned. Only the names are added, so an
    // index above 0 counts rows in this order.
    rows = m_pConnection->Query(
        "SELECT strGroupName, strName FROM UserInfo "
        "ORDER BY strGroupName COLLATE NOCASE, strGroupName, strName COLLATE NOCASE, strName LIMIT ?",
        {std::int64_t(kMaxSites)});
  } catch (const SqlError&) {
    return;
  }
  for (QComboBox* b : {box, box2}) {
    if (!b) continue;
    for (const SqlRow& row : rows) b->addItem(row[1]);
    b->setCurrentIndex(0);
  }
}

// Returns -1 when k is out of range.
int QV_cUserDB::GetArrValue(int k) {
  return k >= 0 && k < int(m_arrSelect.size()) ? m_arrSelect[std::size_t(k)] : -1;
}
int QV_cUserDB::GetArrCount() { return int(m_arrSelect.size()); }
void QV_cUserDB::SetArrAdd(int value) { m_arrSelect.push_back(value); }
// An out-of-range k is ignored. A removal shifts every later entry down by one.
void QV_cUserDB::SetArrRemoveAt(int k) {
  if (k >= 0 && k < int(m_arrSelect.size())) m_arrSelect.erase(m_arrSelect.begin() + k);
}
void QV_cUserDB::SetArrRemoveAll() { m_arrSelect.clear(); }
