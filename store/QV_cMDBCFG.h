#pragma once
// A settings class of the update tool that names no file yet: it adds nothing
// to its base, so it stays abstract until a subclass gives it an Init.
#include "QV_cBaseCFG.h"

class QV_cMDBCFG : public QV_cBaseCFG {
 public:
  QV_cMDBCFG() = default;
  ~QV_cMDBCFG() override = default;
};
