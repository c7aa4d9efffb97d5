// The update list: any CFG/UpgradeInfo.inf. It loads all or nothing: the
// four header keys and then exactly ListCount file keys "<ListName>_<k>", each
// pair what the profile file holds for it, or no pair at all.
#include "QV_cUpdateList.h"
#include "fuzz_support.h"
#include "profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool home = [] {
    std::filesystem::create_directories(fuzz::ScratchFolder() / "CFG");
    return ::setenv("KARV_HOME", fuzz::ScratchFolder().c_str(), 1) == 0;
  }();
  FUZZ_CHECK(home);
  const auto file = fuzz::ScratchFolder() / "CFG/UpgradeInfo.inf";
  fuzz::WriteFile(file, {data, size});

  QV_cUpdateList list;
  list.Init();
  if (list.GetCount() == 0) return 0;
  const QString section = "Current Version";
  for (const QString& key : QV_cUpdateList::strKey) {
    const QString value = profile::Read(file, section, key);
    FUZZ_CHECK(!value.isEmpty() && list.GetValue(key) == value);
  }
  const QString listName = list.GetValue("ListName");
  const int files = list.GetCount() - QV_cUpdateList::kHeaderKeys;
  FUZZ_CHECK(files == list.GetnValue("ListCount"));
  for (int k = 0; k < files; ++k) {
    const QString key = QV_cUpdateList::FileKey(listName, k);
    const QString value = profile::Read(file, listName, key);
    FUZZ_CHECK(!value.isEmpty() && list.GetValue(key) == value);
  }
  return 0;
}
