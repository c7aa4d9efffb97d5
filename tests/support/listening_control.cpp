#include "listening_control.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>

#include "run_queue_wait.h"
#include "thread_name.h"
#include "tone_track.h"

namespace {

// What an account calls the thread of the sink the program plays to.
constexpr char kSinkThread[] = "the sound server's sink thread";

using listening::Clock;
using listening::Span;

constexpr int kRate = SoundRecorder::kRate;
// The tone file is played once: longer than any listening test.
constexpr int kToneSeconds = 300;
constexpr std::size_t kSlice = kRate / 50;  // 20 ms
// How often the threads are looked at, and how often the list of them is read.
constexpr auto kLookEvery = std::chrono::milliseconds(10);
constexpr auto kListEvery = std::chrono::milliseconds(100);

// The watch lists the threads ten times a second beside the program it
// measures, in the same process: it reads with plain calls into buffers on
// the stack, and keeps the task folders open, so that its own allocations
// (an ifstream's buffer, a directory's) do not make the allocator map and
// unmap memory under the program's threads, which a fault then waits for.

// A thread's name; empty when it is gone. Short enough for the string's own
// storage (the kernel keeps 15 characters).
std::string NameOf(const char* tasks, const char* task) {
  char path[128];
  std::snprintf(path, sizeof path, "%s/%s/comm", tasks, task);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char name[32];
  const ssize_t got = ::read(fd, name, sizeof name);
  ::close(fd);
  if (got <= 0) return {};
  return std::string(name, std::size_t(got) - (name[got - 1] == '\n' ? 1 : 0));
}

// A /proc task folder kept open and read again from its start at each listing.
class TaskList {
 public:
  ~TaskList() { Close(); }
  // Opens pid's folder (0: this process's) unless it is the one open.
  bool Open(pid_t pid) {
    if (dir_ && pid == pid_) return true;
    Close();
    pid_ = pid;
    if (pid == 0) std::snprintf(path_, sizeof path_, "/proc/self/task");
    else std::snprintf(path_, sizeof path_, "/proc/%d/task", int(pid));
    dir_ = ::opendir(path_);
    return dir_ != nullptr;
  }
  const char* Path() const { return path_; }
  // Calls each(thread id as text) for every thread there now.
  template <typename Each>
  void ForEach(Each each) {
    if (!dir_) return;
    ::rewinddir(dir_);
    while (const dirent* entry = ::readdir(dir_))
      if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') each(entry->d_name);
  }

 private:
  void Close() {
    if (dir_) ::closedir(dir_);
    dir_ = nullptr;
  }
  DIR* dir_ = nullptr;
  pid_t pid_ = -1;
  char path_[64] = {};
};

bool WriteTone(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < kRate * kToneSeconds && out; ++i) {
    const double phase = 2 * std::numbers::pi * ListeningControl::kHertz * i / kRate;
    const auto v = std::int16_t(std::lround(6000 * std::sin(phase)));
    out.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF));
  }
  return bool(out);
}

// The threads on the sound's way: this process's threads the way names
// (and its user-interface thread when asked), and the sound server's main
// thread and its first sink's (the program's; the second sink's thread
// pulls the control's tone), or while it is away the thread that takes the
// program's looks in its place. Their /proc folders, with what a message
// calls them.
std::map<std::string, std::string> ThreadsOnTheWay(TaskList& own, TaskList& server, pid_t daemon,
                                                   const ListeningControl::Way& way) {
  std::map<std::string, std::string> threads;
  char main[16];
  std::snprintf(main, sizeof main, "%d", int(::getpid()));
  if (own.Open(0))
    own.ForEach([&](const char* task) {
      const std::string name = NameOf(own.Path(), task);
      const bool ui = way.userInterface && std::strcmp(task, main) == 0;
      if (ui || name == SoundServer::kLooksThreadName ||
          std::find(way.threads.begin(), way.threads.end(), name) != way.threads.end())
        threads.emplace(std::string(own.Path()) + "/" + task, ui ? "the user-interface thread" : name);
    });
  if (daemon <= 0 || !server.Open(daemon)) return threads;
  const std::string folder = std::string(server.Path()) + "/";
  threads.emplace(folder + std::to_string(daemon), "the sound server's main thread");
  long firstSink = -1;  // thread ids grow: the first sink made has the smallest
  server.ForEach([&](const char* task) {
    const long id = std::strtol(task, nullptr, 10);
    if ((firstSink < 0 || id < firstSink) && NameOf(server.Path(), task) == "null-sink") firstSink = id;
  });
  if (firstSink > 0) threads.emplace(folder + std::to_string(firstSink), kSinkThread);
  return threads;
}

// When the thread started, on the steady clock: the kernel counts it in
// clock ticks since boot.
std::optional<Clock::time_point> StartedAt(const std::string& task) {
  std::ifstream stat(task + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto name = text.rfind(')');
  if (name == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) {
      timespec boot{};
      ::clock_gettime(CLOCK_BOOTTIME, &boot);
      const double sinceStart =
          double(boot.tv_sec) + double(boot.tv_nsec) / 1e9 - std::stod(field) / double(::sysconf(_SC_CLK_TCK));
      return Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sinceStart));
    }
  return std::nullopt;
}

// A scheduling class for background work (batch, idle), or a higher nice
// value, than the control's: the thread's choice.
bool PoorerThan(const SchedLook& thread, const ControlThread& control) {
  const auto background = [](int policy) { return policy == SCHED_BATCH || policy == SCHED_IDLE; };
  return thread.nice > control.Nice() || (background(thread.policy) && !background(control.Policy()));
}

}  // namespace

ListeningControl::ListeningControl(SoundServer& server, Way way)
    : server_(server), way_(std::move(way)), recorder_(server, server.ControlMonitorName()) {
  cpu_set_t mine;
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
  for (int processor = 0; processor < CPU_SETSIZE; ++processor)
    if (CPU_ISSET(processor, &mine)) {
      onProcessor_.resize(std::size_t(processor) + 1);
      onProcessor_.back() = std::make_unique<ControlThread>(ControlThread::On{processor});
    }
}

ListeningControl::~ListeningControl() { Stop(); }

bool ListeningControl::Start(std::string* error) {
  if (recordingFrom_ != Clock::time_point{}) {
    const auto breaks = ToneBreaks();
    earlierBreaks_.insert(earlierBreaks_.end(), breaks.begin(), breaks.end());
  }
  recorder_.Stop();
  pacat_.Stop();
  const auto tone = server_.Folder() / "control-tone.raw";
  if (!std::filesystem::exists(tone) && !WriteTone(tone)) {
    *error = "cannot write the control tone";
    return false;
  }
  if (!watching_.exchange(true)) watcher_ = std::thread([this] { Watch(); });
  // As the program's stream: about 150 ms held ahead of the speaker.
  if (!pacat_.Start({"pacat", "--playback", "--device=" + std::string(SoundServer::kControlSinkName), "--raw",
                     "--format=s16le", "--channels=1", "--rate=" + std::to_string(kRate), "--latency-msec=150",
                     tone.string()},
                    server_.ClientEnvironment(), server_.Folder() / "pacat.log")) {
    *error = "cannot run pacat (is pulseaudio-utils installed?)";
    return false;
  }
  recordingFrom_ = Clock::now();
  return recorder_.Start(error);
}

void ListeningControl::Stop() {
  watching_ = false;
  if (watcher_.joinable()) watcher_.join();
  recorder_.Stop();  // before the tone ends: its end is no break
  pacat_.Stop();
}

void ListeningControl::Watch() {
  NameThisThread("listening-watch");
  const Clock::time_point watchedFrom = Clock::now();
  Clock::time_point listed{};
  struct Watched {
    std::string name;
    std::unique_ptr<ThreadSchedFiles> files;
    bool looked = false;
    SchedLook last;
    // What the controls on the processors it was queued on were held, summed
    // from look to look: what its waits are weighed against.
    std::int64_t controlHeld = 0;
  };
  std::map<std::string, Watched> watched;  // by /proc folder
  TaskList ownTasks, serverTasks;
  // The controls' counts at the looks of the last while: what a thread that
  // started meanwhile is held against from its start.
  std::deque<listening::ControlCounts> counts;
  while (watching_) {
    std::this_thread::sleep_for(kLookEvery);
    const Clock::time_point now = Clock::now();
    listening::ControlCounts count{now, control_.Held(), std::vector<std::int64_t>(onProcessor_.size(), -1)};
    for (std::size_t processor = 0; processor < onProcessor_.size(); ++processor)
      if (onProcessor_[processor]) count.onProcessor[processor] = onProcessor_[processor]->Held();
    counts.push_back(std::move(count));
    // The last look's stays, however long ago: the watch may be held too.
    while (counts.size() > 2 && now - counts.front().at > 2 * kListEvery) counts.pop_front();
    const listening::ControlCounts& before = counts.size() > 1 ? counts[counts.size() - 2] : counts.back();
    if (now - listed >= kListEvery) {
      listed = now;
      for (auto& [task, name] : ThreadsOnTheWay(ownTasks, serverTasks, server_.DaemonPid(), way_))
        if (auto [found, isNew] = watched.try_emplace(task); isNew) {
          found->second.name = std::move(name);
          found->second.files = std::make_unique<ThreadSchedFiles>(task);
        }
    }
    // Each thread's look; and for one that started while the control
    // watched, its start and the control's count then on its processor.
    struct Looked {
      const std::string* task;
      listening::ThreadLook look;
      std::optional<std::pair<Clock::time_point, std::int64_t>> start;
    };
    std::vector<Looked> looks;
    for (auto it = watched.begin(); it != watched.end();) {
      SchedLook sched;
      if (!it->second.files->Read(sched)) {
        it = watched.erase(it);  // gone: its holds stay with its finder
        continue;
      }
      Watched& thread = it->second;
      std::optional<std::pair<Clock::time_point, std::int64_t>> start;
      if (!thread.looked) {  // counted on from the count of the control on its processor now
        thread.controlHeld = counts.back().On(sched.processor);
        if (const auto started = StartedAt(it->first); started && *started > watchedFrom && *started < now) {
          auto then = counts.begin();
          while (std::next(then) != counts.end() && std::next(then)->at <= *started) ++then;
          start.emplace(*started, then->On(sched.processor));
        }
      } else {
        thread.controlHeld += listening::HeldWhereItWaited(before, counts.back(), thread.last.state,
                                                          thread.last.processor, sched.processor);
      }
      thread.looked = true;
      thread.last = sched;
      listening::ThreadLook look;
      look.ran = sched.ran;
      look.waited = sched.waited;
      look.state = sched.state;
      look.ownWait = sched.OwnUninterruptibleWait();
      look.poorerPriority = PoorerThan(sched, control_);
      look.controlHeld = thread.controlHeld;
      look.at = Clock::now();
      looks.push_back({&it->first, look, start});
      ++it;
    }
    std::lock_guard lock(holdLock_);
    controlHeld_.emplace_back(now, counts.back().anywhere);
    for (const auto& [task, look, start] : looks) {
      using Whose = listening::HoldFinder::Whose;
      const std::string& name = watched[*task].name;
      const bool servers = task->rfind("/proc/self/", 0) != 0;
      const Whose whose = servers ? (name == kSinkThread ? Whose::kServersSink : Whose::kServer)
                          : name == SoundServer::kLooksThreadName ? Whose::kServersStandIn
                                                                  : Whose::kProgram;
      auto [found, isNew] = threads_.try_emplace(*task, name, whose);
      // A thread that started while the control watched is looked at from
      // its start: what it waited before it was first listed counts.
      if (isNew && start) found->second.Look({start->first, 0, 0, 'R', false, look.poorerPriority, start->second});
      found->second.Look(look);
      if (whose == Whose::kProgram) {
        auto& [named, counts] = controlWhereItWas_[*task];
        named = name;
        counts.emplace_back(look.at, look.controlHeld);
      }
    }
  }
}

std::vector<Span> ListeningControl::ToneBreaks() const {
  std::vector<Span> breaks;
  const auto samples = recorder_.Samples();
  for (const auto& [first, end] : FindToneBreaks(samples, kRate, kSlice, kHertz, 6, 0, samples.size(), true))
    breaks.push_back({recorder_.TimeOf(double(first)), recorder_.TimeOf(double(end)), "the control tone broke", true});
  return breaks;
}

std::vector<Span> ListeningControl::Holds(Clock::time_point from, Clock::time_point to) {
  std::vector<Span> holds = earlierBreaks_;
  const auto breaks = ToneBreaks();
  holds.insert(holds.end(), breaks.begin(), breaks.end());
  return Within(std::move(holds), &listening::HoldFinder::Holds, from, to);
}

std::vector<Span> ListeningControl::Busy(Clock::time_point from, Clock::time_point to) {
  return Within({}, &listening::HoldFinder::Busy, from, to);
}

std::vector<Span> ListeningControl::ShortWaits(Clock::time_point from, Clock::time_point to) {
  return Within({}, &listening::HoldFinder::ShortWaits, from, to);
}

std::vector<Span> ListeningControl::OwnWaits(Clock::time_point from, Clock::time_point to) {
  return Within({}, &listening::HoldFinder::OwnWaits, from, to);
}

Clock::duration ListeningControl::ControlHeld(Clock::time_point from, Clock::time_point to,
                                              const std::string& thread) {
  std::lock_guard lock(holdLock_);
  // A count at a moment: at the last look at or before it.
  const auto at = [](const Counts& counts, Clock::time_point t) {
    const auto after = std::upper_bound(counts.begin(), counts.end(), t,
                                        [](Clock::time_point v, const auto& look) { return v < look.first; });
    return after == counts.begin() ? std::int64_t(0) : std::prev(after)->second;
  };
  const auto over = [&](const Counts& counts) { return std::max<std::int64_t>(at(counts, to) - at(counts, from), 0); };
  std::optional<std::int64_t> held;
  for (const auto& [task, named] : controlWhereItWas_) {
    const auto& [name, counts] = named;
    if (name == thread && !counts.empty() && counts.front().first <= from && counts.back().first >= to)
      held = std::max(held.value_or(0), over(counts));
  }
  return std::chrono::nanoseconds(held.value_or(over(controlHeld_)));
}

std::vector<Span> ListeningControl::Within(std::vector<Span> spans, std::vector<Span> (listening::HoldFinder::*of)() const,
                                           Clock::time_point from, Clock::time_point to) {
  {
    std::lock_guard lock(holdLock_);
    for (const auto& [task, finder] : threads_) {
      const auto found = (finder.*of)();
      spans.insert(spans.end(), found.begin(), found.end());
    }
  }
  std::erase_if(spans, [&](const Span& h) { return h.to <= from || h.from >= to; });
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
  return spans;
}
