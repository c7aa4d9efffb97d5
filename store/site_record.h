#pragma once
// One address-book entry as the UserInfo table and the DVR pop-ups carry it
// (every value text), and the site object made from it.
#include <QString>
#include <memory>

class QV_cUserDB;
class QV_cUserInfo;

struct QV_sSiteRecord {
  QString kind;      // nDvrKind
  QString group;     // strGroupName
  QString name;      // strName
  QString address;   // strAdress
  QString key;       // str_nID
  QString userId;    // strId
  QString password;  // strPwd
  QString cmdPort;   // nCmdPort, read as atoi does
  QString dataPort;  // nDataPort: automatic connection
};

// A new, unconnected site (status 0) with id and the record's values. Sites
// are shared: a worker that holds one keeps it alive after it left the list.
// Whichever holder lets go last, the site is freed on the user-interface
// thread (its end tells windows there that it goes).
std::shared_ptr<QV_cUserInfo> NewSite(QV_cUserDB* owner, int id, const QV_sSiteRecord& record);
