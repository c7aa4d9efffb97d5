/*
 * Reads and writes the update-server keys of section "Current Version" in CFG/MyVersion.inf under
 * GetCurrDirectory(). Init calls Delete before LoadKeys, and SetValue updates the base class's
 * value before writing the file.
 */
#include "QV_cVersionCheck.h"

#include "profile_file.h"

namespace {
// One section name serves loading and writing, so both reach the same section.
const QString kSection = QStringLiteral("Current Version");
}

const QStringList QV_cVersionCheck::strKey = {"Server",         "Port",           "UserName",
                                              "UserPass",       "UseMode",        "CurrentVersion",
                                              "ServerDirectory", "FindCFGFile"};

QString QV_cVersionCheck::FilePath() { return GetCurrDirectory() + "CFG/MyVersion.inf"; }

void QV_cVersionCheck::Init() {
  Delete();
  LoadKeys(FilePath(), kSection, strKey);
}

void QV_cVersionCheck::SetValue(const QString& key, const QString& value) {
  QV_cBaseCFG::SetValue(key, value);
  profile::Write(FilePath().toStdString(), kSection, key, value);
}
