#pragma once
// What the operator is told when the site database cannot be opened or will
// not take a change: translated sentences that name the cause.
#include <QString>

#include "sql_database.h"

namespace dbfailure {

// "The site database cannot be opened.", the file's path and why.
QString OpenText(const QString& file, const SqlOpenFailure& failure);
// Why a change was not stored: the database is read-only, another program
// holds it, or the database's own reason.
QString WriteText(const SqlError& error);

}  // namespace dbfailure
