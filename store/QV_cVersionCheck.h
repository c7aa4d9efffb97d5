#pragma once
// The settings of the update server, CFG/MyVersion.inf section
// "Current Version", for the software-update tool. The values (the account's
// password among them) are only held here: nothing of them is shown or logged.
#include <QStringList>

#include "QV_cBaseCFG.h"

class QV_cVersionCheck : public QV_cBaseCFG {
 public:
  explicit QV_cVersionCheck(MessageWindow* owner = nullptr) { m_pOwner = owner; }

  // The keys of the file, in load order.
  static const QStringList strKey;

  // Loads every key of strKey, all or nothing.
  void Init() override;

  using QV_cBaseCFG::SetValue;
  // Sets the value in memory and writes it to the file, also for a key that
  // was not loaded.
  void SetValue(const QString& key, const QString& value);

  // CFG/MyVersion.inf of the program folder.
  static QString FilePath();
};
