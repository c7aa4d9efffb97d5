/*
 * Turns a failed open or a refused write of the site database into a translated message for the
 * operator. OpenText joins a headline, the file path and a cause chosen by failure kind, and adds
 * a closing note for every kind except Missing. WriteText picks a sentence by SQLite result code.
 */
#include "db_failure_text.h"

#include <sqlite3.h>

#include "store_tr.h"

namespace dbfailure {

namespace {

QString WhyNotOpened(const SqlOpenFailure& failure) {
  const QString detail = QString::fromStdString(failure.detail);
  switch (failure.kind) {
    case SqlOpenFailure::Kind::Missing:
      // Neither Missing nor Empty appends the failure's detail; the other kinds add it in
      // parentheses.
      return Tr("The file does not exist. \"QV_DatabaseInstall COMMIT\" puts an empty site database in place.");
    case SqlOpenFailure::Kind::Empty: return Tr("The file is empty.");
    case SqlOpenFailure::Kind::MissingTable:
      return Tr("The file is not a site database: a table is missing.") + " (" + detail + ")";
    // Unreadable and None leave the switch and fall to the damaged-file sentence below.
    case SqlOpenFailure::Kind::Unreadable:
    case SqlOpenFailure::Kind::None: break;
  }
  return Tr("The file is damaged or is not a database.") + " (" + detail + ")";
}

}  // namespace

QString OpenText(const QString& file, const SqlOpenFailure& failure) {
  QString text = Tr("The site database cannot be opened.") + "\n\n" + file + "\n\n" + WhyNotOpened(failure);
  // A damaged file may still be recoverable: the program does not touch it.
  if (failure.kind != SqlOpenFailure::Kind::Missing) {
    text += "\n\n" + Tr("The file is left as it is. The address book stays empty until the file is repaired or replaced.");
  }
  return text;
}

QString WriteText(const SqlError& error) {
  switch (error.code) {
    case SQLITE_READONLY: return Tr("The site database is read-only.");
    // BUSY and LOCKED share one sentence, since both mean the database is held elsewhere at the
    // moment.
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Tr("The site database is in use by another program. Try again in a moment.");
    // Any other code gets the error's own text, decoded as UTF-8.
    default: return Tr("The site database refused the change.") + " (" + QString::fromUtf8(error.what()) + ")";
  }
}

}  // namespace dbfailure
