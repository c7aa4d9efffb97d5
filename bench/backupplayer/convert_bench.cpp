// Converting a one-hour D1 recording (30 frames a second, sound in one KiB
// of IMA ADPCM every sixth frame) to AVI, side by side in one run with
// FFmpeg remuxing the same video from a raw H.264 stream into an AVI
// (-c copy) and with cp copying the recording. Target: the conversion at
// least as fast as the remux and within 2x of cp.
//
// The recording is made in a scratch folder under /tmp by the project's own
// .264 writer from the fixture frames (d1_big_keyframes.264, about 6.5 KB a
// frame, like a DVR's D1 stream); when /tmp has too little room for it and
// the four outputs, a shorter recording is used and said so. Everything is
// deleted at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <fstream>
#include <sys/statvfs.h>

#include "child_process.h"
#include "convert/avi_conversion.h"
// The tests' recording maker, shared so both make recordings the same way.
#include "recording_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFramesPerHour = 30 * 3600;
constexpr double kCopiesOnDisk = 5.2;  // recording, raw stream, three outputs, some slack

struct Scratch {
  fs::path dir;
  fs::path recording, raw;
  int frames = 0;
  std::uint64_t bytes = 0;
};
Scratch g_scratch;
std::map<std::string, std::vector<double>> g_runs;  // milliseconds of every run, by benchmark

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void PrintRatios() {
  const double ours = Median(g_runs["ConvertToAvi"]);
  const double ffmpeg = Median(g_runs["FfmpegRemux"]);
  const double cp = Median(g_runs["CopyWithCp"]);
  if (ours <= 0 || ffmpeg <= 0 || cp <= 0) return;
  std::printf("median ms: convert %.0f, ffmpeg remux %.0f, cp %.0f; convert/ffmpeg %.2f (target <= 1), "
              "convert/cp %.2f (target <= 2)\n",
              ours, ffmpeg, cp, ours / ffmpeg, ours / cp);
}

std::uint64_t FreeBytes(const fs::path& p) {
  struct statvfs s {};
  if (::statvfs(p.c_str(), &s) != 0) return 0;
  return std::uint64_t(s.f_bavail) * s.f_frsize;
}

bool MakeScratch() {
  char pattern[] = "/tmp/karv-convert-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return false;
  g_scratch.dir = pattern;
  g_scratch.recording = g_scratch.dir / "hour.264";
  g_scratch.raw = g_scratch.dir / "hour.h264";

  const auto units = rec_fixture::ReadUnits(rec_fixture::StreamPath("d1_big_keyframes.264"));
  std::uint64_t perLoop = 0;
  for (const auto& u : units) perLoop += u.bytes.size() + 16;
  const double perFrame = double(perLoop) / double(units.size()) + 1024.0 / 6;
  const double room = double(FreeBytes("/tmp")) / kCopiesOnDisk;
  g_scratch.frames = int(std::min<double>(kFramesPerHour, room / perFrame));
  if (g_scratch.frames < kFramesPerHour)
    std::fprintf(stderr, "/tmp is short of room: %d frames (%.1f minutes) instead of an hour\n", g_scratch.frames,
                 g_scratch.frames / 1800.0);

  rec_fixture::Spec spec;
  spec.stream = "d1_big_keyframes.264";
  spec.frames = g_scratch.frames;
  spec.resolution = 0;
  spec.keepPayloads = false;
  const auto rec = rec_fixture::MakeRecording(g_scratch.recording, spec);
  std::ofstream raw(g_scratch.raw, std::ios::binary);
  for (int i = 0; i < rec.FrameCount(); ++i) {
    const auto& b = rec.FrameUnit(i).bytes;
    raw.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  g_scratch.bytes = fs::file_size(g_scratch.recording);
  std::fprintf(stderr, "recording: %d frames, %.2f GB; raw H.264 %.2f GB\n", rec.FrameCount(),
               g_scratch.bytes / 1e9, fs::file_size(g_scratch.raw) / 1e9);
  return raw.good();
}

// Runs `step` once per iteration; the output's size is taken and the output
// deleted outside the timed part, so every iteration writes a new file.
template <typename Step>
void Measure(benchmark::State& state, const char* name, const fs::path& output, Step step) {
  std::uint64_t written = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!step()) return;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    g_runs[name].push_back(took.count());
    written = fs::file_size(output);
    fs::remove(output);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_scratch.bytes));
  state.counters["output_GB"] = double(written) / 1e9;
}

bool Run(benchmark::State& state, const std::vector<std::string>& command) {
  // An hour of D1 on a slow disk takes a while.
  const CommandResult run = RunCommand(command, InheritedEnvironment(), std::chrono::minutes(30));
  if (run.exitCode == 0) return true;
  state.SkipWithError(("failed: " + command[0] + ": " + run.output).c_str());
  return false;
}

void ConvertToAvi(benchmark::State& state) {
  const fs::path out = g_scratch.dir / "ours.avi";
  Measure(state, "ConvertToAvi", out, [&] {
    const convert::Result r = convert::AviConversion(g_scratch.recording, out).Run();
    if (r.outcome == convert::Outcome::kDone && r.frames == g_scratch.frames) return true;
    state.SkipWithError(r.error.empty() ? "frames missing" : r.error.c_str());
    return false;
  });
}

void FfmpegRemux(benchmark::State& state) {
  const fs::path out = g_scratch.dir / "ffmpeg.avi";
  const char* name = "FfmpegRemux";
  const std::vector<std::string> command = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-framerate", "30",
                                           "-f", "h264", "-i", g_scratch.raw.string(), "-c", "copy", out.string()};
  Measure(state, name, out, [&] { return Run(state, command); });
}

void CopyWithCp(benchmark::State& state) {
  const fs::path out = g_scratch.dir / "copy.264";
  const char* name = "CopyWithCp";
  const std::vector<std::string> command = {"cp", g_scratch.recording.string(), out.string()};
  Measure(state, name, out, [&] { return Run(state, command); });
}

// Single runs, repeated and interleaved at random (main turns that on), so a
// busy moment of the machine meets all three alike; the medians are compared.
BENCHMARK(ConvertToAvi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(FfmpegRemux)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  argc = int(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int status = 0;
  try {
    if (!MakeScratch()) throw std::runtime_error("cannot make the recording");
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  benchmark::Shutdown();
  std::error_code ignored;
  if (!g_scratch.dir.empty()) fs::remove_all(g_scratch.dir, ignored);
  return status;
}
