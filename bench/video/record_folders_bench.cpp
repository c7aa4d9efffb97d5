// Making a recording's folders costs time in proportion to the path: the
// same short name nested 250 to 2,000 deep (the deepest path the system
// takes), made afresh in each iteration. The fitted complexity should read
// O(N), with the time per level the same at every depth.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>
#include <string>

#include "record/safe_file_name.h"

namespace {

namespace fs = std::filesystem;

void BM_CreateRecordingFolders(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "karv-folders-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  std::string below = "new";
  for (int level = 1; level < state.range(0); ++level) below += "/d";
  const fs::path folder = root / below;
  for (auto _ : state) {
    if (CreateRecordingFolders(folder)) state.SkipWithError("the folders could not be made");
    state.PauseTiming();
    fs::remove_all(root / "new");
    state.ResumeTiming();
  }
  fs::remove_all(root);
  state.SetComplexityN(state.range(0));
  state.counters["time_per_level"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateRecordingFolders)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
