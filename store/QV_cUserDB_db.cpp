// Opening the site database and loading the groups and sites; the statement
// runners; the end of the database object.
#include <QtGlobal>
#include <sys/stat.h>

#include "QV_cRegedit.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "db_failure_text.h"
#include "db_statement.h"
#include "program_folder.h"
#include "site_record.h"

std::mutex QV_cUserDB::s_csCon;
std::shared_ptr<SqlDatabase> QV_cUserDB::pCon;
const QV_cUserDB* QV_cUserDB::s_pOwner = nullptr;
std::mutex QV_cUserDB::s_csGroup;
std::vector<QString> QV_cUserDB::m_arrGroup;

namespace {

const char* const kDatabaseFile = "db/db.mdb";
// The tables the program reads; a file without one of them is not a site database.
const std::vector<std::string> kSiteTables = {"Group", "UserInfo", "Account", "Eventlog", "MapInfo"};

// The file holds the DVRs' log-in passwords as typed: only its owner may read it.
void RestrictToOwner(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
    if (::chmod(file.c_str(), st.st_mode & 0700) != 0) qWarning("site database: cannot restrict its file mode");
  }
}

// The write-ahead log and its index hold the same rows as the file.
void RestrictWithLog(const std::filesystem::path& file) {
  RestrictToOwner(file);
  RestrictToOwner(file.string() + "-wal");
  RestrictToOwner(file.string() + "-shm");
}

}  // namespace

void QV_cUserDB::InitDB(MessageWindow* wnd) {
  m_bNotReady = 1;
  {
    // From now on this object's end also ends the process-wide lists.
    std::lock_guard lock(s_csCon);
    s_pOwner = this;
    pCon.reset();  // until this object's own connection is open
  }
  SetRegedit(wnd);
  {
    std::lock_guard lock(s_csGroup);
    m_arrGroup.clear();  // one database object per run: its groups start afresh
  }
  if (ConnectDB() == 0) {
    m_bNotReady = 0;
    {
      std::lock_guard lock(s_csCon);
      pCon = m_pConnection;
    }
    if (GetGroup() != 0) m_bNotReady = 1;
    if (GetUser(this) != 0) m_bNotReady = 1;
    // Damaged past its first pages: show nothing of it and write nothing to it.
    if (m_bNotReady) CloseUnloadable();
  }
  if (m_bNotReady) {
    const auto file = program_folder::File(kDatabaseFile);
    ShowNotice(dbfailure::OpenText(QString::fromStdString(file.string()), m_openFailure));
  }
}

int QV_cUserDB::ConnectDB() {
  const auto file = program_folder::File(kDatabaseFile);
  // SQLite gives a new -wal and -shm the mode of the file: restrict it first,
  // then whatever the opening found or made.
  RestrictWithLog(file);
  auto db = SqlDatabase::OpenExisting(file, false, kSiteTables, &m_openFailure);
  if (!db) return 1;
  RestrictWithLog(file);
  m_pConnection = std::move(db);
  return 0;
}

void QV_cUserDB::CloseUnloadable() {
  {
    std::lock_guard lock(s_csCon);
    pCon.reset();
  }
  m_pConnection.reset();
  std::lock_guard lock(s_csGroup);
  m_arrGroup.clear();  // the sites were not loaded: their query failed or never ran
}

int QV_cUserDB::GetGroup() {
  if (m_bNotReady) return 1;
  try {
    const SqlRows rows = m_pConnection->Query("SELECT strName FROM [Group] ORDER BY strName COLLATE NOCASE, strName");
    std::lock_guard lock(s_csGroup);
    for (const SqlRow& row : rows) m_arrGroup.push_back(row[0]);
    return 0;
  } catch (const SqlError& e) {
    m_openFailure = {SqlOpenFailure::Kind::Unreadable, e.what()};
    return 1;
  }
}

int QV_cUserDB::GetUser(QV_cUserDB* owner) {
  if (m_bNotReady) return 1;
  SqlRows rows;
  try {
    rows = m_pConnection->Query(
        "SELECT nDvrKind, strGroupName, strName, strAdress, str_nID, strId, strPwd, nCmdPort, nDataPort "
        "FROM UserInfo ORDER BY strGroupName COLLATE NOCASE, strGroupName, strName COLLATE NOCASE, strName "
        "LIMIT ?",
        {std::int64_t(kMaxSites)});
  } catch (const SqlError& e) {
    m_openFailure = {SqlOpenFailure::Kind::Unreadable, e.what()};
    return 1;
  }
  std::lock_guard lock(m_csUser);
  int id = 0;
  for (const SqlRow& row : rows) {
    m_arrUser.push_back(NewSite(owner, id++,
                                {.kind = row[0], .group = row[1], .name = row[2], .address = row[3],
                                 .key = row[4], .userId = row[5], .password = row[6], .cmdPort = row[7],
                                 .dataPort = row[8]}));
  }
  return 0;
}

void QV_cUserDB::Destroy() {
  // Connections end before any site is freed; a site that goes joins the
  // threads of its connections that have not ended yet.
  std::vector<QV_cUserInfo*> sites;
  {
    std::lock_guard lock(m_csUser);
    for (auto& site : m_arrUser) sites.push_back(site.get());
  }
  for (QV_cUserInfo* site : sites) {
    site->DisConnect(0);
    site->m_bLiveClosed = 1;
  }
  FreeSites(sites);
  if (OwnsSharedState()) {
    ClearWindowList();
    std::lock_guard lock(s_csGroup);
    m_arrGroup.clear();
  }
  m_bDestroyed = 1;
  DeleteMapElements();
}

void QV_cUserDB::FreeSites(const std::vector<QV_cUserInfo*>& sites) {
  // A site a worker still holds is freed when the worker lets it go.
  std::vector<std::shared_ptr<QV_cUserInfo>> freed;
  {
    std::lock_guard lock(m_csUser);
    for (QV_cUserInfo* site : sites) {
      auto it = std::find_if(m_arrUser.begin(), m_arrUser.end(), [&](const auto& p) { return p.get() == site; });
      if (it == m_arrUser.end()) continue;
      freed.push_back(std::move(*it));
      m_arrUser.erase(it);
    }
  }
  // A freed site must not stay in the last-event slot.
  for (const auto& site : freed) {
    if (QV_cRegedit::Get_Event_Key() == site->m_strNID) QV_cRegedit::Add_Event(0, 0, QString(), QString(), 0);
  }
}

bool QV_cUserDB::NoReplyQuery(const std::string& sql, const std::vector<SqlValue>& params) {
  if (m_bNotReady || !m_pConnection) return false;
  return dbstatement::Run("site database", [&] { m_pConnection->Exec(sql, params); });
}

bool QV_cUserDB::NoReplyQuery_c(const std::string& sql, const std::vector<SqlValue>& params) {
  auto db = GetConnection();
  if (!db) return false;
  return dbstatement::Run("site database", [&] { db->Exec(sql, params); });
}

std::shared_ptr<SqlDatabase> QV_cUserDB::GetConnection() {
  std::lock_guard lock(s_csCon);
  return pCon;
}

bool QV_cUserDB::OwnsSharedState() const {
  std::lock_guard lock(s_csCon);
  return s_pOwner == this;
}
