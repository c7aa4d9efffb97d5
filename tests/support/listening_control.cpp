#include "listening_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>

#include <unistd.h>

#include "run_queue_wait.h"
#include "tone_track.h"

namespace {

constexpr int kRate = SoundRecorder::kRate;
// The tone file is played once: longer than any listening test.
constexpr int kToneSeconds = 300;
constexpr std::size_t kSlice = kRate / 50;  // 20 ms

bool WriteTone(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < kRate * kToneSeconds && out; ++i) {
    const double phase = 2 * std::numbers::pi * ListeningControl::kHertz * i / kRate;
    const auto v = std::int16_t(std::lround(6000 * std::sin(phase)));
    out.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF));
  }
  return bool(out);
}

}  // namespace

ListeningControl::ListeningControl(SoundServer& server)
    : server_(server), recorder_(server, server.ControlMonitorName()) {}

ListeningControl::~ListeningControl() { Stop(); }

bool ListeningControl::Start(std::string* error) {
  recorder_.Stop();
  pacat_.Stop();
  const auto tone = server_.Folder() / "control-tone.raw";
  if (!std::filesystem::exists(tone) && !WriteTone(tone)) {
    *error = "cannot write the control tone";
    return false;
  }
  if (!watching_.exchange(true)) watcher_ = std::thread([this] { WatchWakeUps(); });
  // As the program's stream: about 150 ms held ahead of the speaker.
  if (!pacat_.Spawn({"pacat", "--playback", "--device=" + std::string(SoundServer::kControlSinkName), "--raw",
                     "--format=s16le", "--channels=1", "--rate=" + std::to_string(kRate), "--latency-msec=150",
                     tone.string()},
                    server_.ClientEnvironment(), -1, server_.Folder() / "pacat.log", error))
    return false;
  return recorder_.Start(error);
}

void ListeningControl::Stop() {
  watching_ = false;
  if (watcher_.joinable()) watcher_.join();
  recorder_.Stop();
  pacat_.Stop();
}

namespace {

// The threads of process `pid` (0: this one) whose name passes `keep`:
// their /proc folder and name.
template <typename Keep>
void AddThreads(pid_t pid, Keep keep, std::map<std::string, std::string>& threads) {
  std::error_code error;
  const std::string process = pid == 0 ? "/proc/self" : "/proc/" + std::to_string(pid);
  for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (keep(task.path().filename().string(), name)) threads.emplace(task.path().string(), name);
  }
}

}  // namespace

void ListeningControl::WatchWakeUps() {
  constexpr auto kNap = std::chrono::milliseconds(5);
  constexpr auto kRescan = std::chrono::milliseconds(100);
  struct Watched {
    std::string name;
    std::deque<std::pair<Clock::time_point, std::int64_t>> waits;  // (when, run-queue time so far)
  };
  std::map<std::string, Watched> watched;
  Clock::time_point scanned{};
  while (watching_) {
    const Clock::time_point due = Clock::now() + kNap;
    std::this_thread::sleep_until(due);
    const Clock::time_point woke = Clock::now();
    if (woke - due >= kStall) NoteStall(due, woke, "the process was not run");
    if (woke - scanned >= kRescan) {
      scanned = woke;
      // The program's sound threads and its user-interface thread, and every
      // thread of the sound server (the one that pulls the program's sound
      // is not the one that pulls the control's).
      std::map<std::string, std::string> threads;
      const std::string main = std::to_string(::getpid());
      AddThreads(0, [&](const std::string& task, const std::string& name) {
        return task == main || name.rfind("karv-", 0) == 0;
      }, threads);
      if (const pid_t daemon = server_.DaemonPid(); daemon > 0)
        AddThreads(daemon, [](const std::string&, const std::string&) { return true; }, threads);
      for (const auto& [task, name] : threads) {
        const bool ours = task.rfind("/proc/self/", 0) == 0;
        watched[task].name = !ours ? "the sound server's " + name
                             : task.ends_with("/" + main) ? "the user-interface thread"
                                                          : name;
      }
    }
    for (auto it = watched.begin(); it != watched.end();) {
      const std::int64_t waited = RunQueueWait(it->first);
      if (waited < 0) {
        it = watched.erase(it);
        continue;
      }
      auto& waits = it->second.waits;
      waits.emplace_back(woke, waited);
      while (waits.size() > 1 && waits[1].first <= woke - kHeldWindow) waits.pop_front();
      if (std::chrono::nanoseconds(waited - waits.front().second) >= kStall)
        NoteStall(waits.front().first, woke, it->second.name + " waited for a processor");
      ++it;
    }
  }
}

void ListeningControl::NoteStall(Clock::time_point from, Clock::time_point to, const std::string& what) {
  std::lock_guard lock(stallLock_);
  for (auto it = stalls_.rbegin(); it != stalls_.rend() && it->to >= from - kHeldWindow; ++it)
    if (it->what == what && it->to >= from) {
      it->to = std::max(it->to, to);
      return;
    }
  stalls_.push_back({from, to, what});
}

std::vector<ListeningControl::Clock::time_point> ListeningControl::Breaks(Clock::time_point from,
                                                                          Clock::time_point to) const {
  breaks_.clear();
  const auto samples = recorder_.Samples();
  const double first = std::max(0.0, recorder_.PositionOf(from));
  const double last = std::min(double(samples.size()), recorder_.PositionOf(to));
  if (last <= first) return breaks_;
  const auto slices = TrackTones(samples, kRate, kSlice, std::size_t(first));
  const auto playing = [](const ToneSlice& s) { return std::abs(s.hertz - kHertz) <= 6; };
  const auto begun = std::find_if(slices.begin(), slices.end(), playing);
  if (begun == slices.end()) return breaks_;
  for (auto s = begun; s != slices.end(); ++s)
    if (double(s->start + s->samples) <= last && !playing(*s)) breaks_.push_back(recorder_.TimeOf(double(s->start)));
  for (std::size_t at : FindJumps(samples, kRate, kHertz, begun->start, std::size_t(last), 0.3))
    breaks_.push_back(recorder_.TimeOf(double(at)));
  return breaks_;
}

bool ListeningControl::BrokeNear(Clock::time_point from, Clock::time_point to) const {
  for (const Clock::time_point b : breaks_)
    if (b > from - kNear && b < to + kNear) return true;
  std::lock_guard lock(stallLock_);
  for (const Stall& stall : stalls_)
    if (to > stall.from - kNear && from < stall.to + kAfterStall) return true;
  return false;
}

std::string ListeningControl::Describe(Clock::time_point origin) const {
  std::string text;
  for (const Clock::time_point b : breaks_) {
    char line[64];
    std::snprintf(line, sizeof line, "control broke at %.3f s\n", std::chrono::duration<double>(b - origin).count());
    text += line;
  }
  std::lock_guard lock(stallLock_);
  for (const Stall& stall : stalls_) {
    char line[160];
    std::snprintf(line, sizeof line, "%s from %.3f s to %.3f s\n", stall.what.c_str(),
                  std::chrono::duration<double>(stall.from - origin).count(),
                  std::chrono::duration<double>(stall.to - origin).count());
    text += line;
  }
  return text.empty() ? "the control played on without a break, and the machine never held the program back\n" : text;
}
