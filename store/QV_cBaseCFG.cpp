/*
 * Holds key and value pairs loaded from one section of a profile file and answers lookups on them,
 * ignoring the case of keys. A load needs every listed key present with a non-empty value. After
 * loading, values can be changed in memory alone or also written back to the file.
 */
#include "QV_cBaseCFG.h"

#include "QV_cUtil.h"
#include "site_text.h"

namespace {
bool SameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

QString QV_cBaseCFG::GetValue(const QString& key) const {
  // This is a linear search, and the first matching pair wins. A missing key answers an empty
  // string, the same as an empty value.
  for (const QV_sResString& pair : m_arrKey) {
    if (SameKey(pair.key, key)) return pair.value;
  }
  return {};
}

int QV_cBaseCFG::GetnValue(const QString& key) const { return sitetext::ToInt(GetValue(key)); }

// Any non-zero number counts as 1, so a missing key reads as 0.
int QV_cBaseCFG::GetbValue(const QString& key) const { return GetnValue(key) != 0 ? 1 : 0; }

// Only keys that are already loaded change. An unknown key is ignored, and every pair with a
// matching key gets the value.
void QV_cBaseCFG::SetValue(const QString& key, const QString& value) {
  for (QV_sResString& pair : m_arrKey) {
    if (SameKey(pair.key, key)) pair.value = value;
  }
}

void QV_cBaseCFG::SetValue(const QString& section, const QString& key, const QString& value,
                           const QString& file) {
  // The file is written only for keys already loaded, so a key that was never loaded is neither
  // stored nor written.
  for (QV_sResString& pair : m_arrKey) {
    if (!SameKey(pair.key, key)) continue;
    pair.value = value;
    profile::Write(file.toStdString(), section, key, value);
  }
}

QString QV_cBaseCFG::GetCurrDirectory() { return QV_cUtil::GetCurrPath(1); }

bool QV_cBaseCFG::LoadKeys(const QString& file, const QString& section, const QStringList& keys) {
  return LoadKeys(profile::Snapshot(file.toStdString()), section, keys);
}

bool QV_cBaseCFG::LoadKeys(const profile::Snapshot& file, const QString& section, const QStringList& keys) {
  // Lookups return the first match: pairs of an earlier load would shadow these.
  Delete();
  for (const QString& key : keys) {
    const QString value = file.Read(section, key);
    // An empty value counts as missing. The load stops at that key and returns false after Delete,
    // so every listed key must be present and non-empty.
    if (value.isEmpty()) {
      Delete();
      return false;
    }
    Append(key, value);
  }
  return true;
}
