#pragma once
// A program folder for a test or benchmark that runs the main window against
// a simulated DVR: the data of a built program folder (linked, not copied),
// the site database of its template, and one DVR in a group of its own, on
// loopback with the simulator's log-in (admin / 1234).
#include <QFile>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>

#include "sql_database.h"

struct SiteEntry {
  std::string group;
  std::string name;
  std::string key;    // str_nID
  std::string kind;   // "2": 4 channels, "3": 16
  std::uint16_t port = 0;
  bool automatic = false;  // the automatic connection
};

inline bool MakeSiteProgramFolder(const std::filesystem::path& folder, const std::filesystem::path& program,
                                  const SiteEntry& site) {
  namespace fs = std::filesystem;
  for (const char* dir : {"db", "CFG", "Save"}) fs::create_directories(folder / dir);
  for (const char* shared : {"Icon", "Sound", "Data-nocam.264", "db/MultiLanguage.mdb"})
    fs::create_symlink(program / shared, folder / shared);
  if (!QFile::copy(QString::fromStdString((program / "db/NONAME.MDB").string()),
                   QString::fromStdString((folder / "db/db.mdb").string())))
    return false;
  auto db = SqlDatabase::OpenExisting(folder / "db/db.mdb");
  if (!db) return false;
  const QString group = QString::fromStdString(site.group);
  db->Exec("INSERT INTO [Group] (strName, strMap) VALUES (?, '')", {group});
  db->Exec(
      "INSERT INTO UserInfo (nDvrKind, strGroupName, strName, strAdress, str_nID, strId, strPwd, nCmdPort, nDataPort) "
      "VALUES (?, ?, ?, '127.0.0.1', ?, 'admin', '1234', ?, ?)",
      {QString::fromStdString(site.kind), group, QString::fromStdString(site.name), QString::fromStdString(site.key),
       QString::number(site.port), QString(site.automatic ? "1" : "0")});
  return true;
}
