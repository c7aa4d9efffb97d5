// Operator accounts and who is logged on. Passwords are kept only as Argon2id
// hashes; nothing here hands a stored password out or logs one. Typed IDs and
// passwords are trimmed at both ends wherever they are set or checked, so a
// password is always compared in the form in which it was stored.
//
// Hashing and checking a password take a good part of a second on purpose.
// Each account function therefore runs in three steps: the typed texts are
// checked and the database read here, the Argon2id work runs on the caller's
// background job (or here, without one), and the database is written or the
// operator logged on back on the user-interface thread.
#include <QLineEdit>
#include <optional>
#include <sodium.h>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "background_job.h"
#include "db_failure_text.h"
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

// Whether trimmed texts fit what the log-on dialog lets an operator type.
bool FitsLogOn(const QString& id, const QString& password) {
  return id.size() <= QV_cUserDB::kMaxAccountIdLength && password.size() <= QV_cUserDB::kMaxPasswordLength;
}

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

// The one row that a change of account id addresses.
struct AccountRow {
  std::int64_t rowid;
  QString permission;
};

// The given columns of the one account of id: its exact spelling first (a
// table from before IDs were kept unique may hold case variants), then the
// oldest. Every account statement addresses the row this finds, so the row
// logged on to is the row its owner changes.
SqlRows AccountOf(SqlDatabase& db, const std::string& columns, const QString& id) {
  return db.Query("SELECT " + columns +
                      " FROM Account WHERE strId = ? COLLATE NOCASE "
                      "ORDER BY (strId = ? COLLATE BINARY) DESC, rowid LIMIT 1",
                  {id, id});
}

// The account of id; none when there is none.
std::optional<AccountRow> FindAccount(SqlDatabase& db, const QString& id) {
  const SqlRows rows = AccountOf(db, "rowid, nPermision", id);
  if (rows.empty()) return std::nullopt;
  return AccountRow{rows[0][0].toLongLong(), rows[0][1]};
}

// The account the manager lists first (by permission, then age) can be
// looked at there but not changed or deleted; the store holds to the same.
bool IsFirstAccount(SqlDatabase& db, const AccountRow& row) {
  const SqlRows first = db.Query("SELECT rowid FROM Account ORDER BY nPermision, rowid LIMIT 1");
  return !first.empty() && first[0][0].toLongLong() == row.rowid;
}

bool OtherAdministratorExists(SqlDatabase& db, const AccountRow& row) {
  return !db.Query("SELECT 1 FROM Account WHERE nPermision IN ('0', '1') AND rowid <> ? LIMIT 1", {row.rowid})
              .empty();
}

bool IsOwnAccount(const QString& id) { return sitetext::SameNoCase(QV_cUserDB::GetgUser(), id); }

// The change an account manager asks for: a new ID and permission, or none
// for a deletion.
struct AccountChange {
  QString id;
  QString permission;
};

// Why the account manager may not make the change to account id (its row
// row); null when it may. Without these rules one click could lock
// administration out for good: the first-administrator set-up opens only on
// an empty table.
const char* RefuseAccountChange(SqlDatabase& db, const QString& id, const AccountRow& row,
                                const AccountChange* next) {
  const bool own = IsOwnAccount(id);
  if (IsFirstAccount(db, row)) return "The first account cannot be changed or deleted.";
  if (!next && own) return "You cannot delete your own account.";
  if (next && own && next->id != id) return "You cannot rename your own account.";
  if (next && own && QV_cUserDB::PermisionLevel(next->permission) != QV_cUserDB::PermisionLevel(row.permission)) {
    return "You cannot change your own rights.";
  }
  const bool staysAdministrator = next && QV_cUserDB::PermisionLevel(next->permission) == 0;
  if (QV_cUserDB::PermisionLevel(row.permission) == 0 && !staysAdministrator && !OtherAdministratorExists(db, row)) {
    return "At least one account must keep all rights.";
  }
  return nullptr;
}

// Runs work on job's worker, or here without a job (or a thread to be had:
// slow, but the answer still comes), and hands its result to then on this,
// the user-interface, thread.
template <typename Work, typename Then>
void OffUiThread(BackgroundJob* job, Work work, Then then) {
  if (!job || !job->Start(work, then)) then(work());
}

// Hands store the Argon2id hash of password ("" when hashing failed), made
// off the user-interface thread when there is a job. An empty password is
// not hashed: store gets "" at once.
template <typename Store>
void WithHash(BackgroundJob* job, const QString& password, Store store) {
  if (password.isEmpty()) return store(QString());
  OffUiThread(job, [password] { return HashPassword(password); }, std::move(store));
}

// The log-on after the password matched hash: the account must still hold
// that hash (a change meanwhile counts as a wrong password) and give rights.
QV_eLogOn FinishLogOn(const QString& id, const QString& hash) {
  auto db = QV_cUserDB::GetConnection();
  if (!db) return QV_eLogOn::NoDatabase;
  SqlRows rows;
  try {
    rows = AccountOf(*db, "strId, strPwd, nPermision", id);
  } catch (const SqlError&) {
    return QV_eLogOn::NoDatabase;
  }
  if (rows.empty()) return QV_eLogOn::UnknownId;
  if (rows[0][1] != hash) return QV_eLogOn::WrongPassword;
  const QString row[3] = {rows[0][0], QString(), rows[0][2]};
  if (QV_cUserDB::PermisionLevel(row[2]) == 3) return QV_eLogOn::NoRights;
  QV_cUserDB::SetLogOn(row);
  return QV_eLogOn::Ok;
}

// ---- the database's half of the account changes: the password is hashed
// by then ("" keeps the stored one). User-interface thread.

bool StoreFirstAdministrator(const QString& id, const QString& hash, QString* whyNotStored) {
  auto db = QV_cUserDB::GetConnection();
  if (!db) return false;
  bool created = false;
  try {
    // The operator waits at the log-on dialog: a lock another program holds
    // is reported at once, not waited out.
    db->TransactionWaitingAtMost(QV_cUserDB::kOperatorBusyWait, [&] {
      if (!db->Query("SELECT 1 FROM Account LIMIT 1").empty()) return;  // someone was first
      db->Exec(
          "INSERT INTO Account (nPermision, strName, strId, strPwd, strTel, strDescription) "
          "VALUES ('1', '', ?, ?, '', '')",
          {id, hash});
      created = true;
    });
  } catch (const SqlError& e) {
    qWarning("site database: accounts: change refused: %s", e.what());
    *whyNotStored = dbfailure::WriteText(e);
    return false;
  }
  if (!created) return false;
  const QString row[3] = {id, QString(), "1"};
  QV_cUserDB::SetLogOn(row);
  return true;
}

bool StoreOwnAccount(const QString& id, const QString& hash, const QString& description) {
  auto db = QV_cUserDB::GetConnection();
  // The operator who asked is still the one logged on.
  if (!db || QV_cUserDB::GetPermision() > 2 || QV_cUserDB::GetgUser() != id) return false;
  int changed = 0;
  const bool ran = RunStatement([&] {
    db->Transaction([&] {
      // Exactly the logged-on account's row, never its case variants.
      const std::optional<AccountRow> row = FindAccount(*db, id);
      if (!row) return;
      changed = hash.isEmpty()
                    ? db->Exec("UPDATE Account SET strDescription = ? WHERE rowid = ?", {description, row->rowid})
                    : db->Exec("UPDATE Account SET strPwd = ?, strDescription = ? WHERE rowid = ?",
                               {hash, description, row->rowid});
    });
  });
  return ran && changed > 0;
}

bool StoreNewAccount(const QString& id, const QString& hash, const QString& permission) {
  auto db = QV_cUserDB::GetConnection();
  if (!db) return false;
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
  if (taken) QV_cUserDB::ShowNotice(Tr("The account ID is already in use."));
  return ran && !taken;
}

bool StoreAccountChange(const QString& oldId, const AccountChange& next, const QString& hash) {
  auto db = QV_cUserDB::GetConnection();
  if (!db) return false;
  bool taken = false;
  const char* refusal = nullptr;
  int changed = 0;
  const bool ran = RunStatement([&] {
    db->Transaction([&] {
      taken = AccountIdTaken(*db, next.id, oldId);
      if (taken) return;
      const std::optional<AccountRow> row = FindAccount(*db, oldId);
      if (!row) return;
      refusal = RefuseAccountChange(*db, oldId, *row, &next);
      if (refusal) return;
      changed = hash.isEmpty()
                    ? db->Exec("UPDATE Account SET strId = ?, nPermision = ? WHERE rowid = ?",
                               {next.id, next.permission, row->rowid})
                    : db->Exec("UPDATE Account SET strId = ?, strPwd = ?, nPermision = ? WHERE rowid = ?",
                               {next.id, hash, next.permission, row->rowid});
    });
  });
  if (taken) QV_cUserDB::ShowNotice(Tr("The account ID is already in use."));
  if (refusal) QV_cUserDB::ShowNotice(Tr(refusal));
  return ran && changed > 0;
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
    rows = AccountOf(*db, "strId, nPermision, strDescription", id);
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

QV_eLogOn QV_cUserDB::LogOn(const QString& id, const QString& password) {
  QV_eLogOn outcome = QV_eLogOn::NoDatabase;
  LogOn(nullptr, id, password, [&](QV_eLogOn answer) { outcome = answer; });
  return outcome;
}

void QV_cUserDB::LogOn(BackgroundJob* job, const QString& typedId, const QString& typedPassword,
                       std::function<void(QV_eLogOn)> done) {
  auto db = GetConnection();
  if (!db) return done(QV_eLogOn::NoDatabase);
  if (!HasAccounts()) return done(QV_eLogOn::NoAccounts);
  const QString id = typedId.trimmed();
  const QString password = typedPassword.trimmed();
  if (id.isEmpty()) return done(QV_eLogOn::UnknownId);
  SqlRows rows;
  try {
    rows = AccountOf(*db, "strPwd", id);
  } catch (const SqlError&) {
    return done(QV_eLogOn::NoDatabase);
  }
  if (rows.empty()) return done(QV_eLogOn::UnknownId);
  if (password.isEmpty()) return done(QV_eLogOn::WrongPassword);
  const QString hash = rows[0][0];
  OffUiThread(
      job, [hash, password] { return PasswordMatches(hash, password); },
      [id, hash, done = std::move(done)](bool match) { done(match ? FinishLogOn(id, hash) : QV_eLogOn::WrongPassword); });
}

bool QV_cUserDB::CreateFirstAdministrator(const QString& id, const QString& password, QString* whyNotStored) {
  bool created = false;
  CreateFirstAdministrator(nullptr, id, password, [&](bool made, const QString& why) {
    created = made;
    if (whyNotStored) *whyNotStored = why;
  });
  return created;
}

void QV_cUserDB::CreateFirstAdministrator(BackgroundJob* job, const QString& typedId, const QString& typedPassword,
                                          std::function<void(bool, const QString&)> done) {
  const QString id = typedId.trimmed();
  const QString password = typedPassword.trimmed();
  if (!GetConnection() || id.isEmpty() || password.isEmpty() || !FitsLogOn(id, password)) return done(false, {});
  WithHash(job, password, [id, done = std::move(done)](const QString& hash) {
    if (hash.isEmpty()) return done(false, Tr("The password could not be hashed for storing."));
    QString whyNotStored;
    const bool created = StoreFirstAdministrator(id, hash, &whyNotStored);
    done(created, whyNotStored);
  });
}

bool QV_cUserDB::UpdateAccount(const QString& password, const QString& description) {
  bool stored = false;
  UpdateAccount(nullptr, password, description, [&](bool ok) { stored = ok; });
  return stored;
}

void QV_cUserDB::UpdateAccount(BackgroundJob* job, const QString& typedPassword, const QString& description,
                               std::function<void(bool)> done) {
  // Nobody logged on: nothing to change.
  if (!GetConnection() || GetPermision() > 2) return done(false);
  const QString id = GetgUser();
  const QString password = typedPassword.trimmed();
  if (!FitsLogOn(QString(), password)) return done(false);
  WithHash(job, password, [id, keep = password.isEmpty(), description, done = std::move(done)](const QString& hash) {
    done((keep || !hash.isEmpty()) && StoreOwnAccount(id, hash, description));
  });
}

bool QV_cUserDB::AddAccount(const QString& id, const QString& password, const QString& permission) {
  bool stored = false;
  AddAccount(nullptr, id, password, permission, [&](bool ok) { stored = ok; });
  return stored;
}

void QV_cUserDB::AddAccount(BackgroundJob* job, const QString& typedId, const QString& typedPassword,
                            const QString& permission, std::function<void(bool)> done) {
  if (!CheckPermision(0)) return done(false);
  const QString id = typedId.trimmed();
  const QString password = typedPassword.trimmed();
  if (!GetConnection() || id.isEmpty() || password.isEmpty() || !FitsLogOn(id, password) ||
      !IsAccountPermision(permission)) {
    return done(false);
  }
  WithHash(job, password, [id, permission, done = std::move(done)](const QString& hash) {
    done(!hash.isEmpty() && CheckPermision(0) && StoreNewAccount(id, hash, permission));
  });
}

bool QV_cUserDB::ChangeAccount(const QString& oldId, const QString& id, const QString& password,
                               const QString& permission) {
  bool stored = false;
  ChangeAccount(nullptr, oldId, id, password, permission, [&](bool ok) { stored = ok; });
  return stored;
}

void QV_cUserDB::ChangeAccount(BackgroundJob* job, const QString& oldId, const QString& typedId,
                               const QString& typedPassword, const QString& permission, std::function<void(bool)> done) {
  if (!CheckPermision(0)) return done(false);
  const QString id = typedId.trimmed();
  const QString password = typedPassword.trimmed();
  if (!GetConnection() || id.isEmpty() || !FitsLogOn(id, password) || !IsAccountPermision(permission)) {
    return done(false);
  }
  WithHash(job, password,
           [oldId, id, keep = password.isEmpty(), permission, done = std::move(done)](const QString& hash) {
             done((keep || !hash.isEmpty()) && CheckPermision(0) && StoreAccountChange(oldId, {id, permission}, hash));
           });
}

bool QV_cUserDB::DeleteAccount(const QString& id) {
  if (!CheckPermision(0)) return false;
  auto db = GetConnection();
  if (!db) return false;
  const char* refusal = nullptr;
  int deleted = 0;
  const bool ran = RunStatement([&] {
    db->Transaction([&] {
      const std::optional<AccountRow> row = FindAccount(*db, id);
      if (!row) return;
      refusal = RefuseAccountChange(*db, id, *row, nullptr);
      if (refusal) return;
      deleted = db->Exec("DELETE FROM Account WHERE rowid = ?", {row->rowid});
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
