#pragma once
// Base of the classes that load a private-profile settings file into memory:
// the loaded keys and values in load order, lookups by key without regard to
// letter case, and writing changed values back.
#include <QString>
#include <QStringList>
#include <vector>

#include "profile_file.h"

class MessageWindow;

struct QV_sResString {
  QString key;
  QString value;
};

class QV_cBaseCFG {
 public:
  QV_cBaseCFG() = default;
  virtual ~QV_cBaseCFG() = default;

  // Loads the subclass's file into the list.
  virtual void Init() = 0;

  // The value of the first pair whose key matches (case ignored); "" when none.
  QString GetValue(const QString& key) const;
  // atoi of that value; 0 when none.
  int GetnValue(const QString& key) const;
  // 1 when atoi of that value is not 0; else 0.
  int GetbValue(const QString& key) const;
  int GetCount() const { return int(m_arrKey.size()); }

  // Every matching pair takes value, in memory only.
  void SetValue(const QString& key, const QString& value);
  // Every matching pair takes value, and each is written to file under
  // section and key. Nothing happens when no pair has that key.
  void SetValue(const QString& section, const QString& key, const QString& value, const QString& file);

  // The program folder with a trailing "/".
  static QString GetCurrDirectory();
  void Close() { Delete(); }

 protected:
  void Delete() { m_arrKey.clear(); }
  // The loading pattern of every subclass: reads each key of section from file
  // in order into a list emptied first, so a second load replaces the first;
  // all or nothing — a missing or empty value empties the list and returns
  // false.
  bool LoadKeys(const QString& file, const QString& section, const QStringList& keys);
  // The same from a file already read.
  bool LoadKeys(const profile::Snapshot& file, const QString& section, const QStringList& keys);
  // Appends one pair (used by subclasses that load keys of their own).
  void Append(const QString& key, const QString& value) { m_arrKey.push_back({key, value}); }
  const std::vector<QV_sResString>& Pairs() const { return m_arrKey; }

  MessageWindow* m_pOwner = nullptr;

 private:
  std::vector<QV_sResString> m_arrKey;
};
