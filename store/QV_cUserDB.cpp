/*
 * Construction loads the status pictures; destruction frees the shared connection only when this
 * object owns it.
 */
#include "QV_cUserDB.h"

#include "QV_cUserInfo.h"

QV_cUserDB::QV_cUserDB() { LoadStatusBitmaps(); }

QV_cUserDB::~QV_cUserDB() {
  if (!m_bDestroyed) Destroy();
  std::lock_guard lock(s_csCon);
  if (s_pOwner != this) return;
  s_pOwner = nullptr;
  pCon.reset();
}
