// Loading an update list of n files (CFG/UpgradeInfo.inf with n file keys):
// the file is read once however long the list is, so the time grows with n,
// not with n squared.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "QV_cUpdateList.h"

namespace {

void BM_UpdateListInit(benchmark::State& state) {
  const int files = int(state.range(0));
  QTemporaryDir home;
  std::filesystem::create_directories(std::filesystem::path(home.path().toStdString()) / "CFG");
  {
    std::ofstream ini(home.path().toStdString() + "/CFG/UpgradeInfo.inf", std::ios::binary);
    ini << "[Current Version]\r\nCurrentVersion=2.1\r\nSetup=setup.exe\r\nListCount=" << files
        << "\r\nListName=FILES\r\n[FILES]\r\n";
    for (int k = 0; k < files; ++k) ini << "FILES_" << (k < 10 ? "0" : "") << k << "=file" << k << ".bin\r\n";
  }
  qputenv("KARV_HOME", home.path().toUtf8());
  for (auto _ : state) {
    QV_cUpdateList list;
    list.Init();
    if (list.GetCount() != QV_cUpdateList::kHeaderKeys + files) state.SkipWithError("the list did not load");
  }
  qunsetenv("KARV_HOME");
  state.SetComplexityN(files);
}
BENCHMARK(BM_UpdateListInit)->Arg(60)->Arg(600)->Arg(6000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
