#pragma once
// Running changes on the site database. A refused statement is logged with
// the database's reason (which never holds the bound values, so no password
// reaches the log) and reported as false; nothing escapes to the caller.
#include <QtGlobal>
#include <exception>

#include "sql_database.h"

namespace dbstatement {

// Runs fn; false when it throws. what names the changer in the log line.
template <typename Fn>
bool Run(const char* what, Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    qWarning("%s: change refused: %s", what, e.what());
    return false;
  }
}

// Runs fn in one transaction of db: stored whole or not at all.
template <typename Fn>
bool RunInTransaction(SqlDatabase& db, const char* what, Fn&& fn) {
  return Run(what, [&] { db.Transaction(fn); });
}

}  // namespace dbstatement
