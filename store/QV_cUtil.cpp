/*
 * Builds either the executable's path or the program folder as a QString, adding a missing
 * trailing slash to the folder.
 */
#include "QV_cUtil.h"

#include "program_folder.h"

QString QV_cUtil::GetCurrPath(int flag) {
  if (flag == 0) return QString::fromStdString(program_folder::ExecutablePath().string());
  QString folder = QString::fromStdString(program_folder::Root().string());
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}
