#include "random_walk_fixture.h"

#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "CMainFrame.h"
#include "QV_cMultiLanguage.h"
#include "QV_cSearchView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserDB.h"
#include "dvr_simulator.h"
#include "random_walk_windows.h"
#include "window/QV_c264Wnd.h"

namespace {

using Kind = WalkStep::Kind;
using Clock = std::chrono::steady_clock;

constexpr int kStepMinMs = 40;   // an operator's fastest pace
constexpr int kStepMaxMs = 250;
constexpr int kChaosMinMs = 2000;  // between two DVR faults
constexpr int kChaosMaxMs = 9000;
constexpr int kSlowStartMinMs = 2000;  // a restarted DVR silent for this long...
constexpr int kSlowStartMaxMs = 9000;  // ...at most
constexpr std::int64_t kHangLimitMs = 5000;  // the user-interface thread must answer within this
constexpr int kHeartbeatMs = 100;
constexpr int kRecentLines = 40;
constexpr std::chrono::seconds kReplayTail{15};

struct KindName {
  Kind kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {Kind::Click, "click"},       {Kind::DoubleClick, "double"},   {Kind::RightClick, "right"},
    {Kind::Drag, "drag"},         {Kind::Wheel, "wheel"},          {Kind::Key, "key"},
    {Kind::MenuEntry, "menu"},    {Kind::LogOn, "logon"},          {Kind::Answer, "answer"},
    {Kind::DvrKill, "dvr-kill"},  {Kind::DvrHang, "dvr-hang"},     {Kind::DvrSlowStart, "dvr-slow-start"},
    {Kind::DvrRestart, "dvr-restart"},
};

const char* NameOf(Kind kind) {
  for (const auto& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "?";
}

}  // namespace

using namespace walk;

int DvrCount(const CMainFrame& frame) {
  const QV_cUpdateData* data = frame.GetUpdateData();
  int count = 0;
  for (int g = 0; data && g < data->GetGroupCount(); ++g) count += data->GetGroupCount(g);
  return count;
}

// ---- the log's lines -------------------------------------------------------------

std::string FormatStep(const WalkStep& s) {
  std::ostringstream line;
  line << s.atMs << ' ' << NameOf(s.kind) << ' ' << (s.window.empty() ? "-" : s.window) << ' ' << s.at.x() << ' '
       << s.at.y() << ' ' << s.to.x() << ' ' << s.to.y() << ' ' << s.key << ' ' << s.modifiers << ' ' << s.value;
  return line.str();
}

std::optional<WalkStep> ParseStep(const std::string& line) {
  std::istringstream in(line);
  WalkStep s;
  std::string kind;
  int ax = 0, ay = 0, tx = 0, ty = 0;
  if (!(in >> s.atMs >> kind >> s.window >> ax >> ay >> tx >> ty >> s.key >> s.modifiers >> s.value)) return {};
  bool known = false;
  for (const auto& k : kKindNames)
    if (kind == k.name) {
      s.kind = k.kind;
      known = true;
    }
  if (!known) return {};
  if (s.window == "-") s.window.clear();
  s.at = {ax, ay};
  s.to = {tx, ty};
  return s;
}

bool IsDvrStep(Kind kind) {
  return kind == Kind::DvrKill || kind == Kind::DvrHang || kind == Kind::DvrSlowStart || kind == Kind::DvrRestart;
}

// ---- the walk ---------------------------------------------------------------------

RandomWalk::RandomWalk(CMainFrame& frame, std::vector<WalkDvr> dvrs, Options options)
    : frame_(frame), dvrs_(std::move(dvrs)), options_(std::move(options)), rng_(options_.seed),
      chaosRng_(options_.seed ^ 0x9e3779b9u), log_(options_.logPath, std::ios::trunc) {
  // A replay runs until a while after its last step: what that step set off
  // (a DVR dropped by the keep-alive) comes seconds later.
  std::int64_t last = 0;
  for (const WalkStep& s : options_.replay) last = std::max(last, s.atMs);
  if (!options_.replay.empty())
    options_.length = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(last)) + kReplayTail;
  for (const WalkStep& s : options_.replay) {
    if (s.kind == Kind::Answer)
      answers_.push_back(s.value);
    else if (IsDvrStep(s.kind))
      pendingDvr_.push_back(s);
    else
      pending_.push_back(s);
  }
}

RandomWalk::~RandomWalk() {
  stop_ = true;
  stopped_.notify_all();
  if (chaos_.joinable()) chaos_.join();
  if (watch_.joinable()) watch_.join();
}

std::int64_t RandomWalk::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

void RandomWalk::Record(const WalkStep& step) {
  const std::string line = FormatStep(step);
  std::lock_guard lock(logMutex_);
  log_ << line << '\n' << std::flush;  // on disk before the step runs: a crash keeps it
  recent_.push_back(line);
  if (recent_.size() > kRecentLines) recent_.pop_front();
}

std::vector<std::string> RandomWalk::Run() {
  start_ = Clock::now();
  std::printf("[ random walk ] seed %u, %lld s, log %s%s\n", options_.seed, (long long)options_.length.count(),
              options_.logPath.c_str(), options_.replay.empty() ? "" : " (replay)");
  std::fflush(stdout);
  loggedOn_ = QV_cUserDB::GetPermision() < 3;
  const auto beat = [this] {
    const ThreadTimes now = uiThread_.Now();
    std::lock_guard lock(beatLock_);
    lastBeat_ = now;
  };
  beat();
  heartbeat_.setInterval(kHeartbeatMs);
  QObject::connect(&heartbeat_, &QTimer::timeout, beat);
  heartbeat_.start();
  watch_ = std::thread([this] { HangWatch(); });
  chaos_ = std::thread([this] { ChaosLoop(); });
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  timer_.start(kStepMinMs);
  // Steps run from the timer, also inside the menus' and dialogs' own loops.
  while (!done_) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  stop_ = true;
  stopped_.notify_all();
  chaos_.join();
  // Every DVR back, answering.
  for (const WalkDvr& d : dvrs_) {
    d.sim->SetFault({});
    d.sim->Start(d.port);
  }
  heartbeat_.stop();
  stop_ = true;
  watch_.join();
  PrintReach();
  return faults_;
}

void RandomWalk::Tick() {
  if (!finishing_ && Elapsed() >= std::chrono::duration_cast<std::chrono::milliseconds>(options_.length).count())
    finishing_ = true;
  if (finishing_) {
    timer_.start(kStepMinMs);
    Finish();
    if (done_) timer_.stop();
    return;
  }
  // The next tick is due before this step runs: a step that opens a menu or
  // a modal dialog returns only when it closes, and the steps inside it
  // come from the ticks of its own event loop.
  timer_.start(Pick(rng_, kStepMinMs, kStepMaxMs));
  if (!options_.replay.empty()) {
    while (!pending_.empty() && pending_.front().atMs <= Elapsed()) {
      WalkStep step = pending_.front();
      pending_.pop_front();
      Record(step);
      Perform(step);
    }
  } else {
    WalkStep step = NextStep();
    step.atMs = Elapsed();
    Record(step);
    Perform(step);
  }
  CountLogOnChange();
  CheckTopLevels();
  CheckFocusRecords();
}

// ---- what the walk reached ------------------------------------------------------------

void RandomWalk::CountReach(QWidget* top, const WalkStep& step) {
  ++steps_;
  const std::string type = step.window.substr(0, step.window.find('#'));
  if (type == "QV_cLogBox") ++reached_[kLogOnDialog];
  if (type == "QV_cPop_001") ++reached_[kUserPopup];
  if (type == "QV_cPop_010") ++reached_[kCreateGroupPopup];
  if (type == "QV_cPop_SettingDvr") ++reached_[kSettingWindow];
  QWidget* hit = top->childAt(step.at);
  for (QWidget* w = hit ? hit : top; w; w = w->parentWidget()) {
    if (auto* wnd = dynamic_cast<QV_c264Wnd*>(w); wnd && !wnd->IsLive()) ++reached_[kPlaybackWindow];
    if (dynamic_cast<QV_cSearchView*>(w)) ++reached_[kPlaybackControls];
  }
}

void RandomWalk::CountLogOnChange() {
  const bool on = QV_cUserDB::GetPermision() < 3;
  if (on != loggedOn_) ++reached_[on ? kLoggedOn : kLoggedOff];
  loggedOn_ = on;
}

void RandomWalk::PrintReach() const {
  static constexpr const char* kNames[kPlaces] = {"log-on dialog", "logged off", "logged on",
                                                  "user pop-up", "create-group pop-up", "setting window",
                                                  "playback windows", "the search page's playback controls"};
  std::printf("[ random walk ] seed %u: %d steps at windows; reached:", options_.seed, steps_);
  for (int p = 0; p < kPlaces; ++p) std::printf("%s %s %d", p ? "," : "", kNames[p], reached_[std::size_t(p)]);
  std::printf("\n[ random walk ] seed %u: the user-interface thread's longest silence of its own, as the watch saw it: "
              "%lld ms, of %s\n",
              options_.seed, (long long)(longestSilence_.Programs() / 1'000'000), longestSilence_.Describe().c_str());
  std::fflush(stdout);
}

// Closes what the walk left open, innermost first; done when nothing is.
void RandomWalk::Finish() {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    return;
  }
  done_ = true;
}

// A widget's focus record names itself or a widget inside it. One that
// names a widget elsewhere was left behind by a widget that moved, and
// dangles once that widget is freed: the walk stops at the step that left it.
void RandomWalk::CheckFocusRecords() {
  for (QWidget* w : QApplication::allWidgets()) {
    QWidget* recorded = w->focusWidget();
    if (!recorded || recorded == w || w->isAncestorOf(recorded)) continue;
    faults_.push_back("a focus record left behind at " + std::to_string(Elapsed()) + " ms: " + TypeName(w) +
                      " still names a " + TypeName(recorded) + " that moved out of it");
    finishing_ = true;
    return;
  }
}

void RandomWalk::CheckTopLevels() {
  std::vector<std::string> open;
  for (const auto& [w, name] : VisibleTopLevels())
    if (!IsFloatedVideo(w)) open.push_back(name);
  if (int(open.size()) <= options_.topLevelLimit) return;
  std::string list;
  for (const auto& n : open) list += " " + n;
  const std::string fault = "more than " + std::to_string(options_.topLevelLimit) + " windows open at " +
                            std::to_string(Elapsed()) + " ms:" + list;
  if (faults_.empty() || faults_.back() != fault) faults_.push_back(fault);
  finishing_ = true;
}

bool RandomWalk::Answer(const QString& title) {
  int yes = 0;
  if (!options_.replay.empty()) {
    if (!answers_.empty()) {
      yes = answers_.front();
      answers_.pop_front();
    }
  } else {
    yes = Chance(rng_, 50) ? 1 : 0;
  }
  // The address book is never emptied by chance: no question that could
  // take the last DVR (deleting it, or a group holding every DVR) is
  // answered yes. Other questions (logging out, accounts) are answered at
  // random.
  if (yes && frame_.GetUpdateData()) {
    const QV_cUpdateData& data = *frame_.GetUpdateData();
    const int dvrs = DvrCount(frame_);
    const bool deletesDvr = title == QV_cMultiLanguage::GetTrans("Disconnect");
    const bool deletesGroup = title == QV_cMultiLanguage::GetTrans("Delete Group");
    if (deletesDvr && dvrs <= 1) yes = 0;
    for (int g = 0; deletesGroup && g < data.GetGroupCount(); ++g)
      if (data.GetGroupCount(g) == dvrs) yes = 0;
  }
  WalkStep step;
  step.kind = Kind::Answer;
  step.atMs = Elapsed();
  step.value = yes;
  Record(step);
  return yes != 0;
}

// ---- the DVRs -------------------------------------------------------------------------

void RandomWalk::ChaosLoop() {
  enum class State { Up, Down, Hung };
  std::vector<State> state(dvrs_.size(), State::Up);
  auto wait = [this](std::int64_t ms) {
    std::unique_lock lock(stopMutex_);
    return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
  };
  while (!stop_) {
    WalkStep step;
    if (!options_.replay.empty()) {
      if (pendingDvr_.empty()) return;
      step = pendingDvr_.front();
      pendingDvr_.pop_front();
      if (!wait(std::max<std::int64_t>(0, step.atMs - Elapsed()))) return;
    } else {
      if (!wait(Pick(chaosRng_, kChaosMinMs, kChaosMaxMs))) return;
      step.value = Pick<int>(chaosRng_, 0, int(dvrs_.size()) - 1);
      switch (state[std::size_t(step.value)]) {
        case State::Up: step.kind = Chance(chaosRng_, 65) ? Kind::DvrKill : Kind::DvrHang; break;
        case State::Hung: step.kind = Kind::DvrKill; break;
        case State::Down:
          step.kind = Chance(chaosRng_, 50) ? Kind::DvrSlowStart : Kind::DvrRestart;
          step.key = Pick(chaosRng_, kSlowStartMinMs, kSlowStartMaxMs);
          break;
      }
      state[std::size_t(step.value)] = step.kind == Kind::DvrKill   ? State::Down
                                       : step.kind == Kind::DvrHang ? State::Hung
                                                                     : State::Up;
      step.atMs = Elapsed();
    }
    Record(step);
    PerformDvr(step);
    if (step.kind == Kind::DvrSlowStart && wait(step.key) && step.value >= 0 && step.value < int(dvrs_.size()))
      dvrs_[std::size_t(step.value)].sim->SetFault({});
  }
}

void RandomWalk::PerformDvr(const WalkStep& step) {
  if (step.value < 0 || step.value >= int(dvrs_.size())) return;
  const WalkDvr& d = dvrs_[std::size_t(step.value)];
  switch (step.kind) {
    case Kind::DvrKill:
      d.sim->Stop();
      d.sim->SetFault({});
      break;
    case Kind::DvrHang: d.sim->SetFault({.mode = dvrsim::FaultMode::Stall}); break;
    case Kind::DvrSlowStart:
      d.sim->SetFault({.mode = dvrsim::FaultMode::SilentGreeting});
      d.sim->Start(d.port);
      break;
    case Kind::DvrRestart:
      d.sim->SetFault({});
      d.sim->Start(d.port);
      break;
    default: break;
  }
}

// ---- the user-interface thread's answers -----------------------------------------------

// Fails the walk when the user-interface thread stops answering: when, since
// its last heartbeat, its own part of the time passes the limit (its own
// work, sleeps and waits, and the run-queue wait a control of the test's own
// beside it did not suffer too: ThreadTimeWatch tells the parts apart). What
// the machine did to it as it did to the control does not count.
void RandomWalk::HangWatch() {
  std::unique_lock lock(stopMutex_);
  while (!stopped_.wait_for(lock, std::chrono::milliseconds(kHeartbeatMs), [this] { return stop_.load(); })) {
    std::optional<ThreadTimes> beat;
    {
      std::lock_guard beatLock(beatLock_);
      beat = lastBeat_;
    }
    if (!beat) continue;
    const ThreadSpan silence = uiThread_.Between(*beat, uiThread_.Now());
    if (silence.Programs() > longestSilence_.Programs()) longestSilence_ = silence;
    if (silence.Programs() <= kHangLimitMs * 1'000'000) continue;
    std::lock_guard logLock(logMutex_);
    std::fprintf(stderr,
                 "RANDOM WALK: the user-interface thread has not answered for %lld ms of its own, of %s "
                 "(seed %u, log %s).\nThe last steps:\n",
                 (long long)(silence.Programs() / 1'000'000), silence.Describe().c_str(), options_.seed,
                 options_.logPath.c_str());
    for (const auto& line : recent_) std::fprintf(stderr, "  %s\n", line.c_str());
    std::abort();
  }
}
