#include "listening_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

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

void ListeningControl::WatchWakeUps() {
  constexpr auto kNap = std::chrono::milliseconds(5);
  while (watching_) {
    const Clock::time_point due = Clock::now() + kNap;
    std::this_thread::sleep_until(due);
    const Clock::time_point woke = Clock::now();
    if (woke - due < kStall) continue;
    std::lock_guard lock(stallLock_);
    stalls_.emplace_back(due, woke);
  }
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
  for (const auto& [due, woke] : stalls_)
    if (to > due - kNear && from < woke + kAfterStall) return true;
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
  for (const auto& [due, woke] : stalls_) {
    char line[96];
    std::snprintf(line, sizeof line, "the process stalled at %.3f s for %.3f s\n",
                  std::chrono::duration<double>(due - origin).count(), std::chrono::duration<double>(woke - due).count());
    text += line;
  }
  return text.empty() ? "the control played on without a break, and the process never stalled\n" : text;
}
