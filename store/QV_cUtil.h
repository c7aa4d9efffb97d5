#pragma once
#include <QString>

// The program folder, as every data path of the program is built from it.
class QV_cUtil {
 public:
  // flag 0: full path of the running executable; otherwise the program folder
  // (the executable's folder, or KARV_HOME) with a trailing "/".
  static QString GetCurrPath(int flag);
};
