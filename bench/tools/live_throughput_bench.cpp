// Live receive throughput: the simulated DVR sends 16 channels of D1 frames as
// fast as loopback takes them. In turns within one run, a plain socket
// reader drains the stream in large reads (the ceiling), and a site's live
// connection assembles it into frame records handed to counting window sinks.
// Reported: frames/s and MB/s into the sinks, the plain reader's MB/s, their
// ratio, and heap allocations per frame on the site's receive thread. When
// the simulator is what limits both readers, the CPU time each reader's
// thread spends per MB tells their cost apart: the capacity ratio is the
// plain reader's CPU per MB over the site's. The receive thread's CPU clock is
// read from the benchmark's thread at the phase's ends, so the measuring adds
// nothing to the receive thread's cost per frame.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "QV_cRegedit.h"
#include "QV_cUserInfo.h"
#include "dvr_replies.h"
#include "dvr_simulator.h"
#include "frame_sink.h"
#include "qv_messages.h"

// ---- allocation count of the calling thread ----------------------------------

namespace {
thread_local std::uint64_t t_allocations = 0;
}

void* operator new(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// CPU time of the calling thread.
double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 16;
constexpr auto kWarmUp = std::chrono::milliseconds(200);
constexpr auto kPhase = std::chrono::milliseconds(2000);
constexpr int kRounds = 6;

// A video window that only counts what it is handed (on the receive thread).
struct CountingSink : MessageWindow, QV_IFrameSink {
  LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
  void PushFrame(GopPtr frame) override {
    frames.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(frame->PayloadSize(), std::memory_order_relaxed);
    receiveThreadAllocations.store(t_allocations, std::memory_order_relaxed);
    if (!receiveThreadKnown.load(std::memory_order_relaxed)) {
      pthread_getcpuclockid(pthread_self(), &receiveThreadClock);
      receiveThreadKnown.store(true, std::memory_order_release);
    }
  }
  int PlaybackDelay() override { return 0; }
  static inline std::atomic<std::uint64_t> frames{0}, bytes{0}, receiveThreadAllocations{0};
  // The CPU clock of the thread that hands the frames over, set by its first frame.
  static inline clockid_t receiveThreadClock{};
  static inline std::atomic<bool> receiveThreadKnown{false};
};

// The grid view's part: one sink per live channel when the stream starts.
struct SinkBinder : QV_cRegedit {
  SinkBinder() { QV_cUserDB::SetRegedit(this); }
  LRESULT OnMessage(UINT msg, WPARAM, LPARAM lParam) override {
    if (msg != UM_ADD_DVR_WINDOWS || !lParam) return 0;
    auto* site = FromParam<QV_cUserInfo>(lParam);
    for (int n = 0; n < site->GetVideoChCount(0); ++n) site->Set264_Live(&sinks[std::size_t(n)], n);
    return 0;
  }
  std::array<CountingSink, kChannels> sinks;
};

// Runs the event loop (the site's broadcasts need it) without spinning.
void Pump(Clock::duration time) {
  QEventLoop loop;
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(time), &loop, &QEventLoop::quit);
  loop.exec();
}

dvrsim::SimConfig Config(const std::string& stream) {
  dvrsim::SimConfig config;
  config.channels = kChannels;
  config.userId = "admin";
  config.password = "1234";
  config.livePacing = false;
  const auto path = std::filesystem::path(KARV_SOURCE_DIR) / "tests/data" / stream;
  for (int ch = 0; ch < kChannels; ++ch) config.channel.push_back({.stream = path, .audio = true});
  return config;
}

struct PhaseResult {
  double seconds = 0, cpuSeconds = 0;
  std::uint64_t bytes = 0, frames = 0, allocations = 0;
};

// Logs in, starts live for every channel and drains the stream in 256 KiB reads.
PhaseResult PlainReader(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  PhaseResult result;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return result;
  std::vector<std::uint8_t> buffer(256 * 1024);
  auto readExact = [&](std::size_t n) {
    return ::recv(fd, buffer.data(), n, MSG_WAITALL) == ssize_t(n);
  };
  auto sendLine = [&](const std::string& line) { ::send(fd, line.data(), line.size(), MSG_NOSIGNAL); };
  readExact(dvrproto::kReplyHeaderSize);  // greeting: log in
  sendLine("login admin 1234 \n");
  readExact(dvrproto::kReplyHeaderSize);  // accepted
  sendLine("view -X -S -A -m " + std::to_string((1 << kChannels) - 1) + "\n");

  auto drain = [&](Clock::duration time) {
    std::uint64_t bytes = 0;
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      bytes += std::uint64_t(n);
    }
    return bytes;
  };
  drain(kWarmUp);
  const auto start = Clock::now();
  const double cpu0 = ThreadCpuSeconds();
  result.bytes = drain(kPhase);
  result.cpuSeconds = ThreadCpuSeconds() - cpu0;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(fd);
  return result;
}

// A 16-channel site's live connection into counting sinks.
PhaseResult SiteReader(std::uint16_t port) {
  SinkBinder binder;
  QV_cUserInfo site(nullptr, 1);
  site.m_strKind = "3";
  site.m_strAddress = "127.0.0.1";
  site.m_nCmdPort = port;
  site.m_strUserID = "admin";
  site.m_strPassword = "1234";
  CountingSink::receiveThreadKnown = false;
  site.Connect(1);
  Pump(kWarmUp);
  PhaseResult result;
  if (!CountingSink::receiveThreadKnown.load(std::memory_order_acquire)) {  // no frame came
    site.DisConnect(0);
    return result;
  }
  const clockid_t receiveCpu = CountingSink::receiveThreadClock;
  const auto frames0 = CountingSink::frames.load(), bytes0 = CountingSink::bytes.load();
  const auto allocations0 = CountingSink::receiveThreadAllocations.load();
  const double cpu0 = CpuSeconds(receiveCpu);
  const auto start = Clock::now();
  Pump(kPhase);
  result.cpuSeconds = CpuSeconds(receiveCpu) - cpu0;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.frames = CountingSink::frames.load() - frames0;
  result.bytes = CountingSink::bytes.load() - bytes0;
  result.allocations = CountingSink::receiveThreadAllocations.load() - allocations0;
  site.DisConnect(0);
  return result;
}

void LiveThroughput(benchmark::State& state, const std::string& stream) {
  dvrsim::DvrSimulator dvr(Config(stream));
  dvr.Start();
  PhaseResult plain, site;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const PhaseResult p = PlainReader(dvr.Port());
      const PhaseResult s = SiteReader(dvr.Port());
      plain.seconds += p.seconds;
      plain.cpuSeconds += p.cpuSeconds;
      plain.bytes += p.bytes;
      site.seconds += s.seconds;
      site.cpuSeconds += s.cpuSeconds;
      site.bytes += s.bytes;
      site.frames += s.frames;
      site.allocations += s.allocations;
    }
  }
  const double plainMBps = plain.bytes / plain.seconds / 1e6;
  const double siteMBps = site.bytes / site.seconds / 1e6;
  state.counters["site_frames_per_s"] = site.frames / site.seconds;
  state.counters["site_MB_per_s"] = siteMBps;
  state.counters["plain_MB_per_s"] = plainMBps;
  state.counters["site_vs_plain"] = siteMBps / plainMBps;
  state.counters["allocs_per_frame"] = site.frames ? double(site.allocations) / site.frames : 0;
  state.counters["avg_frame_KiB"] = site.frames ? site.bytes / 1024.0 / site.frames : 0;
  const double plainCpuPerMB = plain.cpuSeconds / (plain.bytes / 1e6);
  const double siteCpuPerMB = site.cpuSeconds / (site.bytes / 1e6);
  state.counters["plain_cpu_ms_per_MB"] = plainCpuPerMB * 1e3;
  state.counters["site_cpu_ms_per_MB"] = siteCpuPerMB * 1e3;
  state.counters["site_vs_plain_capacity"] = plainCpuPerMB / siteCpuPerMB;
  dvr.Stop();
}

BENCHMARK_CAPTURE(LiveThroughput, d1, std::string("d1_ntsc.264"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveThroughput, d1_big_keyframes, std::string("d1_big_keyframes.264"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
