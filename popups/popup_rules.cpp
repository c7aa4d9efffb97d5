/*
 * Keeps the pop-ups' rules free of widgets. It covers which pop-up kind each permission level may
 * open, the name, port and log-in checks on a typed DVR entry against the stored one, how
 * background paths and save folders are normalised, and account ID proposals. CheckDvrEntry stops
 * at the first fault and names the field to point at. The other functions are small checks and
 * conversions it and the pop-ups call.
 */
#include "popup_rules.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "site_text.h"

namespace popuprules {

namespace {
const char* const kLocationGroup = "00-517-3920";
}  // namespace

int RequiredLevel(int kind) {
  switch (kind) {
    case kUserShownMap:
    case kUser:
      return 2;  // one's own password, description and save folder
    case kGroupByIndex:
    case kDvrShownMap:
    case kGroupByKey:
    case kDvr:
    case kCreateGroup:
    case kCreateDvr:
      return 0;
    // Any other kind returns -1, which MayOpen refuses whatever the level.
    default:
      return -1;
  }
}

bool MayOpen(int kind, int level) {
  const int needed = RequiredLevel(kind);
  // A lower level means more rights. Level 1 may open kUser, which needs 2, but not kDvr, which
  // needs 0.
  return needed >= 0 && level <= needed;
}

const char* NameFault(const QString& name, const char* emptyText) {
  // An empty name is reported with the caller's own text before the first-character rule is
  // applied.
  if (name.isEmpty()) return emptyText;
  return sitetext::PassesNameRule(name) ? nullptr : "First Character Error";
}

QString DisplayGroupName(const QString& name) {
  return sitetext::SameNoCase(name, kLocationGroup) ? QV_cMultiLanguage::GetTrans("Location") : name;
}

std::optional<int> ParsePort(const QString& text) {
  // The length check comes before toInt, so no overflow can occur. "00080" passes as 80, while "0"
  // and "65535" fail the range check below.
  if (text.isEmpty() || text.size() > 5) return std::nullopt;
  for (QChar c : text) {
    // Only ASCII digits pass, so a sign or a blank that toInt might accept is refused here.
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  const int port = text.toInt();
  if (port < 1 || port > kMaxCommandPort) return std::nullopt;
  return port;
}

QString SettingPortText(const QString& portText) {
  const std::optional<int> port = ParsePort(portText);
  // The command port's maximum, 65534, still gives a valid setting port, 65535.
  return port ? QString::number(*port + 1) : QString();
}

LogInFault CheckDvrLogIn(const QString& userId, const QString& password) {
  if (!sitetext::IsCommandWord(userId) || !sitetext::IsCommandWord(password)) return LogInFault::BadCharacter;
  // The size counts UTF-8 bytes of the user ID, one separator, and the password. A 5-byte ID with
  // a 25-byte password makes 31 and passes; a 26-byte password makes 32 and fails.
  const qsizetype bytes = userId.toUtf8().size() + 1 + password.toUtf8().size();
  return bytes > kMaxLogInBytes ? LogInFault::TooLong : LogInFault::None;
}

QString ResultingPassword(const DvrEntry& typed, const DvrEntry* stored) {
  // The stored password is kept only when an entry is being edited and both password edits are
  // empty.
  const bool keep = stored && typed.password.isEmpty() && typed.confirm.isEmpty();
  return keep ? stored->password : typed.password;
}

std::optional<DvrFault> CheckDvrEntry(const DvrEntry& typed, const DvrEntry* stored) {
  // For a new entry, stored is null, so nothing counts as unchanged and every field is checked.
  auto unchanged = [stored](const QString& typedText, QString DvrEntry::*field) {
    return stored && typedText == stored->*field;
  };
  // An unchanged stored name passes even if it would break the current name rule.
  if (!unchanged(typed.name, &DvrEntry::name)) {
    if (const char* fault = NameFault(typed.name, "DVR Name Error")) return DvrFault{DvrField::Name, fault};
  }
  if (!unchanged(typed.address, &DvrEntry::address) && typed.address.isEmpty()) {
    return DvrFault{DvrField::Address, "URL Error"};
  }
  if (!unchanged(typed.port, &DvrEntry::port) && !ParsePort(typed.port)) return DvrFault{DvrField::Port, "Port Error"};
  if (!unchanged(typed.userId, &DvrEntry::userId) && typed.userId.isEmpty()) {
    return DvrFault{DvrField::UserId, "UserID Error"};
  }
  // The two edits must match whatever the other fields hold. An empty password with text in the
  // confirmation is caught here.
  if (typed.password != typed.confirm) return DvrFault{DvrField::Password, "Password is don't same"};
  const bool keepsPassword = stored && typed.password.isEmpty();
  // A new entry must have a password. An edited entry may leave both password edits empty to keep
  // its stored one.
  if (!keepsPassword && typed.password.isEmpty()) return DvrFault{DvrField::Password, "Password Error"};

  // What goes to the DVR is checked whenever it changes.
  if (!keepsPassword || !unchanged(typed.userId, &DvrEntry::userId)) {
    const QString password = ResultingPassword(typed, stored);
    switch (CheckDvrLogIn(typed.userId, password)) {
      case LogInFault::BadCharacter:
        // The fault points at the user ID when that is the bad word, and at the password
        // otherwise.
        return DvrFault{sitetext::IsCommandWord(typed.userId) ? DvrField::Password : DvrField::UserId,
                        "The DVR user ID and password may not contain spaces or control characters."};
      case LogInFault::TooLong:
        // 31 bytes less the separator leaves 30 characters of ASCII, which is what the message
        // states.
        return DvrFault{DvrField::UserId, "The DVR user ID and password together may not be longer than 30 characters."};
      case LogInFault::None:
        break;
    }
  }
  return std::nullopt;
}

QStringList OfferedModels() { return {"TR630", "TR9716"}; }

QString NormalizePath(const QString& path) {
  QString normal = path;
  // Replacing works on the copy, so the caller's string stays as it was.
  return normal.replace(u'\\', u'/');
}

// The size counts UTF-16 code units.
bool FitsPathLimit(const QString& path) { return path.size() <= kMaxPathLength; }

QString ResolveBackground(const QString& path) {
  const QString normal = NormalizePath(path);
  // An empty path or an absolute path is returned after normalising only.
  if (normal.isEmpty() || QDir::isAbsolutePath(normal)) return normal;
  return QV_cUserDB::GetCurrPath() + normal;
}

QString FolderText(const QString& folder) {
  const QString normal = NormalizePath(folder);
  // "C:\rec" becomes "C:/rec/", and a folder that already ends in "/" gets no second one.
  return normal.endsWith(u'/') ? normal : normal + u'/';
}

bool IsWritableFolder(const QString& folder) {
  const QFileInfo info(folder);
  // An empty string is refused before access is tried, and so is anything that is not an existing
  // folder.
  if (folder.isEmpty() || !info.isDir()) return false;
  // Writing a recording needs both: creating entries and entering the folder.
  return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

// Base "op" with the IDs "op", "OP_1" and "oper" counts 3, since all three begin with "op"
// ignoring case, and proposes "op_3". With no IDs at all it proposes "op".
QString ProposeAccountId(const QString& base, const QStringList& ids) {
  int count = 0;
  for (const QString& id : ids) {
    if (sitetext::SameNoCase(id.left(base.size()), base)) ++count;
  }
  auto taken = [&ids](const QString& id) {
    return std::any_of(ids.begin(), ids.end(), [&id](const QString& other) { return sitetext::SameNoCase(id, other); });
  };
  QString id = count > 0 ? QString("%1_%2").arg(base).arg(count) : base;
  while (taken(id)) id = QString("%1_%2").arg(base).arg(++count);
  return id;
}

const char* AuthorityText(const QString& permission) {
  // The comparison is exact, so "00" or " 0" fall through to "Limit".
  if (permission == "0") return "Super";
  if (permission == "1") return "All";
  return "Limit";
}

}  // namespace popuprules
