#pragma once
// The file list of a downloaded update, CFG/UpgradeInfo.inf: four header keys
// of section "Current Version", then one pair per file of the update, and the
// move of those files from the TMP folder into the program folder.
#include <QStringList>

#include "QV_cBaseCFG.h"

class QV_cUpdateList : public QV_cBaseCFG {
 public:
  explicit QV_cUpdateList(MessageWindow* owner = nullptr) { m_pOwner = owner; }

  // The header keys, in load order; the files' keys follow them.
  static const QStringList strKey;
  static constexpr int kHeaderKeys = 4;  // entries of strKey

  // Loads the header keys, then the keys "<ListName>_00" ... of section
  // <ListName>, ListCount of them. Any missing or empty value leaves the
  // list empty.
  void Init() override;

  // Moves each listed file from <program folder>/TMP/ to the program folder.
  // A name with a path part, "." or "..", or a control character is refused;
  // a missing source or an existing target is skipped.
  void CopyFiles();

  // The key of the k-th file: "<ListName>_<k, two digits>".
  static QString FileKey(const QString& listName, int k);

  // CFG/UpgradeInfo.inf of the program folder.
  static QString FilePath();
};
