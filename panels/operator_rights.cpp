#include "operator_rights.h"

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"

namespace {

bool Require(int maxLevel, const char* refusal) {
  if (QV_cUserDB::GetPermision() <= maxLevel) return true;
  QV_cUserDB::ShowNotice(QV_cMultiLanguage::GetTrans(QString::fromLatin1(refusal)));
  return false;
}

}  // namespace

bool RequireAdministrator() { return Require(0, "You do not have the rights for this operation."); }

bool RequireLogOn() { return Require(2, "Log on first."); }
