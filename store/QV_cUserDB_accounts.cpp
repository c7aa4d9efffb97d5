// Operator accounts and who is logged on. Passwords are kept only as Argon2id
// hashes; nothing here hands a stored password out or logs one. Typed IDs and
// passwords are trimmed at both ends wherever they are set or checked, so a
// password is always compared in the form in which it was stored.
#include <QLineEdit>
#include <optional>
#include <sodium.h>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "db_statement.h"
#include "site_text.h"
#include "store_tr.h"

std::mutex QV_cUserDB::s_csLogOn;
QString QV_cUserDB::g_UserID;
QString QV_cUserDB::g_UserPermision = "3";

namespace {

const char* const kNobody = "3";

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The Argon2id hash text of password; empty when hashing failed.
QString HashPassword(const QString& password) {
  if (!SodiumReady()) return {};
  QByteArray utf8 = password.toUtf8();
  char hash[crypto_pwhash_STRBYTES];
  const int rc = crypto_pwhash_str(hash, utf8.constData(), std::size_t(utf8.size()),
                                   crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
  sodium_memzero(utf8.data(), std::size_t(utf8.size()));
  return rc == 0 ? QString::fromLatin1(hash) : QString();
}

bool PasswordMatches(const QString& hash, const QString& password) {
  if (!SodiumReady() || hash.isEmpty()) return false;
  const QByteArray stored = hash.toLatin1();
  QByteArray utf8 = password.toUtf8();
  const bool match = crypto_pwhash_str_verify(stored.constData(), utf8.constData(), std::size_t(utf8.size())) == 0;
  sodium_memzero(utf8.data(), std::size_t(utf8.size()));
  return match;
}

bool IsAccountPermision(const QString& permission) { return permission == "1" || permission == "2"; }

// Whether an account other than exceptId already has id (IDs compare ignoring case).
bool AccountIdTaken(SqlDatabase& db, const QString& id, const QString& exceptId) {
  const SqlRows rows = db.Query(
      "SELECT 1 FROM Account WHERE strId = ? COLLATE NOCASE AND NOT (strId = ? COLLATE NOCASE) LIMIT 1",
      {id, exceptId});
  return !rows.empty();
}

template <typename Fn>
bool RunStatement(Fn&& fn) {
  return dbstatement::Run("site database: accounts", fn);
}

// The permission text of the account id (the first row by rowid); none
// when there is no such account.
std::optional<QString> StoredPermision(SqlDatabase& db, const QString& id) {
  const SqlRows rows =
      db.Query("SELECT nPermision FROM Account WHERE strId = ? COLLATE NOCASE ORDER BY rowid LIMIT 1", {id});
  if (rows.empty()) return std::nullopt;
  return rows[0][0];
}

// The account the manager lists first (by permission, then age) can be
// looked at there but not changed or deleted; the store holds to the same.
bool IsFirstAccount(SqlDatabase& db, const QString& id) {
  return !db.Query("SELECT 1 FROM (SELECT strId FROM Account ORDER BY nPermision, rowid LIMIT 1) "
                   "WHERE strId = ? COLLATE NOCASE",
                   {id})
              .empty();
}

bool OtherAdministratorExists(SqlDatabase& db, const QString& id) {
  return !db.Query("SELECT 1 FROM Account WHERE nPermision IN ('0', '1') AND NOT (strId = ? COLLATE NOCASE) LIMIT 1",
                   {id})
              .empty();
}

bool IsOwnAccount(const QString& id) { return sitetext::SameNoCase(QV_cUserDB::GetgUser(), id); }

// Why the account manager may not give account id (stored with permission
// stored) the permission next, or delete it when next is null; null when it may.
// Without these rules one click could lock administration out for good: the
// first-administrator set-up opens only on an empty table.
const char* RefuseAccountChange(SqlDatabase& db, const QString& id, const QString& stored, const QString* next) {
  const bool own = IsOwnAccount(id);
  if (IsFirstAccount(db, id)) return "The first account cannot be changed or deleted.";
  if (!next && own) return "You cannot delete your own account.";
  if (next && own && QV_cUserDB::PermisionLevel(*next) != QV_cUserDB::PermisionLevel(stored)) {
    return "You cannot change your own rights.";
  }
  const bool staysAdministrator = next && QV_cUserDB::PermisionLevel(*next) == 0;
  if (QV_cUserDB::PermisionLevel(stored) == 0 && !staysAdministrator && !OtherAdministratorExists(db, id)) {
    return "At least one account must keep all rights.";
  }
  return nullptr;
}

}  // namespace

int QV_cUserDB::PermisionLevel(const QString& text) {
  if (text == "0" || text == "1") return 0;
  if (text == "2") return 2;
  return 3;
}

int QV_cUserDB::GetPermision() {
  std::lock_guard lock(s_csLogOn);
  return PermisionLevel(g_UserPermision);
}

void QV_cUserDB::SetLogOn(const QString* row) {
  if (!row) return;
  std::lock_guard lock(s_csLogOn);
  if (PermisionLevel(row[2]) == 3) {
    g_UserID.clear();  // no rights: the same as nobody logged on
    g_UserPermision = kNobody;
    return;
  }
  g_UserID = row[0];
  g_UserPermision = row[2];
}

void QV_cUserDB::SetLogOff() {
  std::lock_guard lock(s_csLogOn);
  g_UserID.clear();
  g_UserPermision = kNobody;
}

QString QV_cUserDB::GetgUser() {
  std::lock_guard lock(s_csLogOn);
  return g_UserID;
}

void QV_cUserDB::GetLogInfo(QString* out, const QString& id) {
  auto db = GetConnection();
  if (!db || !out) return;
  SqlRows rows;
  try {
    rows = db->Query(
        "SELECT strId, nPermision, strDescription FROM Account WHERE strId = ? COLLATE NOCASE ORDER BY rowid LIMIT 1",
        {id});
  } catch (const SqlError&) {
    return;
  }
  if (rows.empty()) {
    for (int i = 0; i < 4; ++i) out[i].clear();
    return;
  }
  out[0] = rows[0][0];
  out[1].clear();
  out[2] = rows[0][1].isEmpty() ? QString(kNobody) : rows[0][1];
  out[3] = rows[0][2];
}

void QV_cUserDB::GetLogInfo(QString* out) { GetLogInfo(out, GetgUser()); }

bool QV_cUserDB::GetAllLogInfo(std::vector<QV_sLogInfo>* rows) {
  auto db = GetConnection();
  if (!db || !rows) return false;
  try {
    const SqlRows found =
        db->Query("SELECT nPermision, strName, strId, strTel, strDescription FROM Account ORDER BY nPermision, rowid");
    rows->clear();
    for (const SqlRow& r : found) rows->push_back({r[0], r[1], r[2], QString(), r[3], r[4]});
    return true;
  } catch (const SqlError&) {
    return false;
  }
}

bool QV_cUserDB::HasAccounts() {
  auto db = GetConnection();
  if (!db) return false;
  try {
    return !db->Query("SELECT 1 FROM Account LIMIT 1").empty();
  } catch (const SqlError&) {
    return false;
  }
}

QV_eLogOn QV_cUserDB::LogOn(const QString& typedId, const QString& typedPassword) {
  auto db = GetConnection();
  if (!db) return QV_eLogOn::NoDatabase;
  if (!HasAccounts()) return QV_eLogOn::NoAccounts;
  const QString id = typedId.trimmed();
  const QString password = typedPassword.trimmed();
  if (id.isEmpty()) return QV_eLogOn::UnknownId;
  SqlRows rows;
  try {
    rows = db->Query(
        "SELECT strId, strPwd, nPermision FROM Account WHERE strId = ? COLLATE NOCASE ORDER BY rowid LIMIT 1", {id});
  } catch (const SqlError&) {
    return QV_eLogOn::NoDatabase;
  }
  if (rows.empty()) return QV_eLogOn::UnknownId;
  if (password.isEmpty() || !PasswordMatches(rows[0][1], password)) return QV_eLogOn::WrongPassword;
  const QString row[3] = {rows[0][0], QString(), rows[0][2]};
  if (PermisionLevel(row[2]) == 3) return QV_eLogOn::NoRights;
  SetLogOn(row);
  return QV_eLogOn::Ok;
}

bool QV_cUserDB::CreateFirstAdministrator(const QString& typedId, const QString& typedPassword) {
  auto db = GetConnection();
  const QString id = typedId.trimmed();
  const QString password = typedPassword.trimmed();
  if (!db || id.isEmpty() || password.isEmpty()) return false;
  const QString hash = HashPassword(password);
  if (hash.isEmpty()) return false;
  bool created = false;
  const bool ran = RunStatement([&] {
    db->Transaction([&] {
      if (!db->Query("SELECT 1 FROM Account LIMIT 1").empty()) return;  // someone was first
      db->Exec(
          "INSERT INTO Account (nPermision, strName, strId, strPwd, strTel, strDescription) "
          "VALUES ('1', '', ?, ?, '', '')",
          {id, hash});
      created = true;
    });
  });
  if (!ran || !created) return false;
  const QString row[3] = {id, QString(), "1"};
  SetLogOn(row);
  return true;
}

bool QV_cUserDB::UpdateAccount(const QString& typedPassword, const QString& description) {
  auto db = GetConnection();
  if (!db || GetPermision() > 2) return false;  // nobody logged on: nothing to change
  const QString id = GetgUser();
  const QString password = typedPassword.trimmed();
  int changed = 0;
  if (password.isEmpty()) {
    const bool ran = RunStatement([&] {
      changed = db->Exec("UPDATE Account SET strDescription = ? WHERE strId = ? COLLATE NOCASE", {description, id});
    });
    return ran && changed > 0;
  }
  const QString hash = HashPassword(password);
  if (hash.isEmpty()) return false;
  const bool ran = RunStatement([&] {
    changed = db->Exec("UPDATE Account SET strPwd = ?, strDescription = ? WHERE strId = ? COLLATE NOCASE",
                       {hash, description, id});
  });
  return ran && changed > 0;
}

bool QV_cUserDB::AddAccount(const QString& typedId, const QString& typedPassword, const QString& permission) {
  if (!CheckPermision(0)) return false;
  auto db = GetConnection();
  const QString id = typedId.trimmed();
  const QString password = typedPassword.trimmed();
  if (!db || id.isEmpty() || password.isEmpty() || !IsAccountPermision(permission)) return false;
  const QString hash = HashPassword(password);
  if (hash.isEmpty()) return false;
  bool taken = false;
  const bool ran = RunStatement([&] {
    db->Transaction([&] {
      taken = AccountIdTaken(*db, id, QString());
      if (taken) return;
      db->Exec(
          "INSERT INTO Account (nPermision, strName, strId, strPwd, strTel, strDescription) "
          "VALUES (?, '', ?, ?, '', '')",
          {permission, id, hash});
    });
  });
  if (taken) ShowNotice(Tr("The account ID is already in use."));
  return ran && !taken;
}

bool QV_cUserDB::ChangeAccount(const QString& oldId, const QString& typedId, const QString& typedPassword,
                               const QString& permission) {
  if (!CheckPermision(0)) return false;
  auto db = GetConnection();
  const QString id = typedId.trimmed();
  const QString password = typedPassword.trimmed();
  if (!db || id.isEmpty() || !IsAccountPermision(permission)) return false;
  const QString hash = password.isEmpty() ? QString() : HashPassword(password);
  if (!password.isEmpty() && hash.isEmpty()) return false;
  bool taken = false;
  const char* refusal = nullptr;
  int changed = 0;
  const bool ran = RunStatement([&] {
    db->Transaction([&] {
      taken = AccountIdTaken(*db, id, oldId);
      if (taken) return;
      const std::optional<QString> stored = StoredPermision(*db, oldId);
      if (!stored) return;
      refusal = RefuseAccountChange(*db, oldId, *stored, &permission);
      if (refusal) return;
      changed = hash.isEmpty()
                    ? db->Exec("UPDATE Account SET strId = ?, nPermision = ? WHERE strId = ? COLLATE NOCASE",
                               {id, permission, oldId})
                    : db->Exec(
                          "UPDATE Account SET strId = ?, strPwd = ?, nPermision = ? WHERE strId = ? COLLATE NOCASE",
                          {id, hash, permission, oldId});
    });
  });
  if (taken) ShowNotice(Tr("The account ID is already in use."));
  if (refusal) ShowNotice(Tr(refusal));
  if (!ran || changed == 0) return false;
  std::lock_guard lock(s_csLogOn);
  if (sitetext::SameNoCase(g_UserID, oldId)) {
    // The own row changed: the session follows it (the level itself cannot change).
    g_UserID = id;
    g_UserPermision = permission;
  }
  return true;
}

bool QV_cUserDB::DeleteAccount(const QString& id) {
  if (!CheckPermision(0)) return false;
  auto db = GetConnection();
  if (!db) return false;
  const char* refusal = nullptr;
  int deleted = 0;
  const bool ran = RunStatement([&] {
    db->Transaction([&] {
      const std::optional<QString> stored = StoredPermision(*db, id);
      if (!stored) return;
      refusal = RefuseAccountChange(*db, id, *stored, nullptr);
      if (refusal) return;
      deleted = db->Exec("DELETE FROM Account WHERE strId = ? COLLATE NOCASE", {id});
    });
  });
  if (refusal) ShowNotice(Tr(refusal));
  return ran && deleted > 0;
}

void QV_cUserDB::ErrorEdit(QLineEdit* edit) {
  if (!edit) return;
  edit->selectAll();
  edit->setFocus();
}
