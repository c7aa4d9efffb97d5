// The event manager's search of a big event log: 1,000,000 rows over one
// year from 64 DVRs, made in a scratch folder from the installed schema.
// Side by side in one run: a one-day search, and a one-day search of one DVR,
// through the event-log query (typed rows, checked times, shared names) and
// as the same SELECT run by the sqlite3 library directly, reading every
// column. Targets: the one-day search under 100 ms and within 1.5x of the
// bare SELECT. The result's hand-over on the user-interface thread (swap into
// the list, select and paint) is timed too: it must stay under 16 ms.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "QV_cListCtrl.h"
#include "event_log_query.h"
#include "site_schema.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 1'000'000;
constexpr int kDvrs = 64;
constexpr std::int64_t kYearSeconds = 365LL * 86400;

fs::path g_dir;
fs::path g_file;
std::time_t g_yearStart = 0;
std::map<std::string, std::vector<double>> g_runs;  // milliseconds of every iteration, by benchmark

std::time_t LocalMidnight(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

bool MakeLog() {
  g_dir = fs::temp_directory_path() / ("karv_event_log_bench_" + std::to_string(::getpid()));
  fs::create_directories(g_dir);
  g_file = g_dir / "db.mdb";
  auto db = CreateSiteDatabase(g_file);
  if (!db) return false;
  g_yearStart = LocalMidnight(2025, 1, 1);
  // In time order, as a DVR writes them; masks of a few channels each.
  db->Exec(
      "WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < ? - 1) "
      "INSERT INTO Eventlog (str_nID, strName, ViewTime, pbTime, alarm, vloss, motion, sensor, record) "
      "SELECT printf('k%02d', i % ?), printf('DVR-%02d', i % ?), ? + i * ? / ?, ? + i * ? / ? - 5, "
      "(i * 7) % 3, (i * 11) % 5 = 0, 1 << (i % 16), 0, 65535 FROM seq",
      {std::int64_t(kRows), std::int64_t(kDvrs), std::int64_t(kDvrs), std::int64_t(g_yearStart), kYearSeconds,
       std::int64_t(kRows), std::int64_t(g_yearStart), kYearSeconds, std::int64_t(kRows)});
  return db->Query("SELECT count(*) FROM Eventlog")[0][0] == QString::number(kRows);
}

// 1 July, a day in the middle of the log.
EventLogFilter DayFilter(const QString& dvr) { return DayRangeFilter(2025, 7, 1, 2025, 7, 1, dvr); }
EventLogFilter YearFilter() { return DayRangeFilter(2025, 1, 1, 2025, 12, 31, ""); }

struct RowCount {
  std::size_t rows = 0;
  std::size_t size() const { return rows; }
};

// Times fn until it has its rows; what it returns is freed after the clock
// stops (the program frees a result later, on the worker).
template <typename Fn>
void Timed(benchmark::State& state, const std::string& name, Fn&& fn) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto result = fn();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g_runs[name].push_back(ms);
    state.PauseTiming();
    state.counters["rows"] = double(result.size());
    result = {};
    state.ResumeTiming();
  }
}

void OurSearch(benchmark::State& state, const std::string& name, const EventLogFilter& filter) {
  auto db = SqlDatabase::OpenExisting(g_file, true);
  Timed(state, name, [&] { return EventLogQuery::Read(*db, filter, [] { return true; }).value_or(EventLogRows{}); });
}

void BareSelect(benchmark::State& state, const std::string& name, const EventLogFilter& filter) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(g_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const std::string sql = EventLogQuery::Statement(filter);
  const QByteArray dvr = filter.dvrName.toUtf8();
  Timed(state, name, [&] {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr);
    sqlite3_bind_int64(st, 1, filter.from);
    sqlite3_bind_int64(st, 2, filter.to);
    if (!dvr.isEmpty()) sqlite3_bind_text(st, 3, dvr.constData(), int(dvr.size()), SQLITE_STATIC);
    std::size_t rows = 0;
    std::int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c : {0, 2, 3, 4, 5, 6, 7}) sum += sqlite3_column_int64(st, c);
      for (int c : {1, 8}) sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
      ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return RowCount{rows};
  });
  sqlite3_close(db);
}

// What the user-interface thread does with a result: merge live rows, swap it
// into the list (the rows let go of are freed on the worker), select the
// newest row and paint.
void HandOver(benchmark::State& state, const std::string& name, const EventLogFilter& filter) {
  auto db = SqlDatabase::OpenExisting(g_file, true);
  const EventLogRows result = *EventLogQuery::Read(*db, filter, [] { return true; });
  QV_cListCtrl list;
  list.resize(640, 150);
  list.show();
  QObject context;
  EventLogQuery worker(&context, [](std::shared_ptr<EventLogResult>) {});  // frees the rows let go of
  QCoreApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    EventLogRows rows = result;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    MergeLiveRows(rows, {});
    worker.Dispose(list.Model().SetRows(std::move(rows)));
    list.SelectRow(0);
    list.repaint();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g_runs[name].push_back(ms);
    state.counters["rows"] = double(list.GetItemCount());
  }
}

void OneDay(benchmark::State& s) { OurSearch(s, "OneDay", DayFilter("")); }
void OneDayBare(benchmark::State& s) { BareSelect(s, "OneDayBare", DayFilter("")); }
void OneDayOneDvr(benchmark::State& s) { OurSearch(s, "OneDayOneDvr", DayFilter("dvr-17")); }
void OneDayOneDvrBare(benchmark::State& s) { BareSelect(s, "OneDayOneDvrBare", DayFilter("dvr-17")); }
void HandOverOneDay(benchmark::State& s) { HandOver(s, "HandOverOneDay", DayFilter("")); }
void HandOverYear(benchmark::State& s) { HandOver(s, "HandOverYear", YearFilter()); }

BENCHMARK(OneDay)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OneDayBare)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OneDayOneDvr)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OneDayOneDvrBare)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HandOverOneDay)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(HandOverYear)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void PrintSummary() {
  const auto line = [](const char* what, const char* ours, const char* bare) {
    const double o = Median(g_runs[ours]), b = Median(g_runs[bare]);
    std::printf("%-22s ours %.2f ms, bare SELECT %.2f ms, ratio %.2f (targets: < 100 ms, <= 1.5)\n", what, o, b,
                b > 0 ? o / b : 0);
  };
  line("one day:", "OneDay", "OneDayBare");
  line("one day, one DVR:", "OneDayOneDvr", "OneDayOneDvrBare");
  std::printf("hand-over on the UI thread: one day median %.2f ms (worst %.2f), whole year median %.2f ms "
              "(worst %.2f) (target < 16 ms)\n",
              Median(g_runs["HandOverOneDay"]), Worst(g_runs["HandOverOneDay"]), Median(g_runs["HandOverYear"]),
              Worst(g_runs["HandOverYear"]));
  std::printf("whole year, each hand-over (ms):");
  for (double ms : g_runs["HandOverYear"]) std::printf(" %.1f", ms);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  argc = int(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int status = 0;
  try {
    const auto start = std::chrono::steady_clock::now();
    if (!MakeLog()) throw std::runtime_error("cannot make the event log");
    std::printf("event log of %d rows made in %.1f s\n", kRows,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  benchmark::Shutdown();
  std::error_code ignored;
  if (!g_dir.empty()) fs::remove_all(g_dir, ignored);
  return status;
}
