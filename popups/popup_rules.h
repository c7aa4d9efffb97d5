#pragma once
// The rules of the configuration pop-ups, kept apart from the widgets: which
// pop-up a permission level may open, what a group or DVR entry must look like,
// background and save paths, and the IDs the account manager proposes.
#include <QString>
#include <QStringList>
#include <optional>

namespace popuprules {

// Pop-up kinds of UM_SHOW_POPUP (wParam).
enum Kind : int {
  kUserShownMap = 1,    // user pop-up, editing the map on show
  kGroupByIndex = 2,    // group pop-up by group index, map on show
  kDvrShownMap = 3,     // DVR pop-up by key, map on show
  kGroupByKey = 4,      // group pop-up by the key of its map element
  kDvr = 5,             // DVR pop-up by key
  kUser = 6,            // user pop-up
  kCreateGroup = 10,
  kCreateDvr = 20,
};

// The permission level a kind needs (0 administrator, 2 user); -1 for a
// kind that names no pop-up.
int RequiredLevel(int kind);
// Whether an operator of level may open kind.
bool MayOpen(int kind, int level);

// Group and DVR names are not empty and begin with an ASCII letter. Why name
// is none: emptyText when it is empty, "First Character Error" when its first
// character is no letter; null when it is fine.
const char* NameFault(const QString& name, const char* emptyText);

// The group that is the top level of the tree and the maps carries a reserved
// name, shown as "Location".
QString DisplayGroupName(const QString& name);

// DVR command ports: decimal digits only, 1 to 65534, so that the setting
// port (command port + 1) is a port too.
constexpr int kMaxCommandPort = 65534;
std::optional<int> ParsePort(const QString& text);
// The setting port shown beside a typed command port; empty for no valid port.
QString SettingPortText(const QString& portText);

// A DVR's user ID and password travel as "login <id> <password>" and as the
// "%s %s" text of the setting log-in, whose 32-byte room ends with a zero.
constexpr int kMaxLogInBytes = 31;
enum class LogInFault { None, BadCharacter, TooLong };
LogInFault CheckDvrLogIn(const QString& userId, const QString& password);

// A DVR entry as typed. A stored entry, when given, is the one being edited:
// a field equal to its stored value passes, and an empty password with an
// empty confirmation keeps the stored password.
struct DvrEntry {
  QString name, address, port, userId, password, confirm;
};
enum class DvrField { Name, Address, Port, UserId, Password };
struct DvrFault {
  DvrField field;
  const char* text;  // the message key, translated when shown
};
std::optional<DvrFault> CheckDvrEntry(const DvrEntry& typed, const DvrEntry* stored);
// The password an entry ends up with: the typed one, or the stored one when
// both password edits of an edited entry are empty.
QString ResultingPassword(const DvrEntry& typed, const DvrEntry* stored);

// The DVR models offered for new and edited entries.
QStringList OfferedModels();

// Background pictures: chosen paths keep "/" as separator and may be at most
// 245 characters long (the map row's room).
constexpr int kMaxPathLength = 245;
QString NormalizePath(const QString& path);
bool FitsPathLimit(const QString& path);
// Where a stored background path points: a relative one lies in the program
// folder.
QString ResolveBackground(const QString& path);

// Save folders: shown with a trailing "/"; usable when they exist and can be
// written to.
QString FolderText(const QString& folder);
bool IsWritableFolder(const QString& folder);

// Accounts: the ID proposed for a new account: base, or "<base>_<n>" with n
// the number of IDs that begin with base (ignoring case), counted on until
// the ID is free.
QString ProposeAccountId(const QString& base, const QStringList& ids);
// The authority column of the account list: "Super" for "0", "All" for "1",
// "Limit" for anything else (untranslated keys).
const char* AuthorityText(const QString& permission);

}  // namespace popuprules
