/*
 * Compares the logged-on permission level with a maximum, where a lower level has more rights, and
 * shows a notice when it refuses.
 */
#include "operator_rights.h"

#include "QV_cUserDB.h"
#include "panel_text.h"

namespace {

bool Require(int maxLevel, const char* refusal) {
  if (QV_cUserDB::GetPermision() <= maxLevel) return true;
  QV_cUserDB::ShowNotice(PanelText(refusal));
  return false;
}

}  // namespace

bool RequireAdministrator() { return Require(0, "You do not have the rights for this operation."); }

bool RequireLogOn() { return Require(2, "Log on first."); }

// Makes the same test as RequireLogOn but shows no notice.
bool SomebodyLoggedOn() { return QV_cUserDB::GetPermision() <= 2; }
