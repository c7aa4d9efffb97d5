#include "QV_cUpdateList.h"

#include <filesystem>
#include <system_error>

namespace {

const QString kHeaderSection = QStringLiteral("Current Version");

// An update names files of the program folder itself: nothing that could
// reach another folder or confuse a shell.
bool IsPlainFileName(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  for (const QChar c : name) {
    if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

}  // namespace

const QStringList QV_cUpdateList::strKey = {"CurrentVersion", "Setup", "ListCount", "ListName"};

QString QV_cUpdateList::FilePath() { return GetCurrDirectory() + "CFG/UpgradeInfo.inf"; }

QString QV_cUpdateList::FileKey(const QString& listName, int k) {
  return listName + QString::asprintf("_%02d", k);
}

void QV_cUpdateList::Init() {
  Delete();
  const profile::Snapshot file(FilePath().toStdString());  // read once, however long the list
  if (!LoadKeys(file, kHeaderSection, strKey)) return;

  const QString listName = GetValue("ListName");
  const int count = GetnValue("ListCount");
  if (count < 0) {  // a damaged list is no list
    Delete();
    return;
  }
  for (int k = 0; k < count; ++k) {
    const QString key = FileKey(listName, k);
    const QString value = file.Read(listName, key);
    if (value.isEmpty()) {
      Delete();
      return;
    }
    Append(key, value);
  }
}

void QV_cUpdateList::CopyFiles() {
  const std::filesystem::path folder = GetCurrDirectory().toStdString();
  const auto& pairs = Pairs();
  for (std::size_t i = kHeaderKeys; i < pairs.size(); ++i) {
    const QString& name = pairs[i].value;
    if (!IsPlainFileName(name)) continue;
    const std::filesystem::path from = folder / "TMP" / name.toStdString();
    const std::filesystem::path to = folder / name.toStdString();
    std::error_code ec;
    // A move never replaces a file; a failed one (no source) is skipped.
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) continue;
    std::filesystem::rename(from, to, ec);
  }
}
