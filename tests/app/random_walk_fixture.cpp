#include "random_walk_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "CMainFrame.h"
#include "QV_cConnectView.h"
#include "QV_cCoolDialogBar.h"
#include "QV_cControlDlg.h"
#include "QV_cFormView.h"
#include "QV_cLiveView.h"
#include "QV_cLogBox.h"
#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "QV_cMultiLanguage.h"
#include "QV_cSearchView.h"
#include "QV_cTabView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserDB.h"
#include "dvr_simulator.h"
#include "player/QV_cPlayer.h"
#include "search_bars.h"
#include "tree_rows.h"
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
constexpr int kDoorPercent = 40;  // steps aimed at a door of the main window, when it takes input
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

constexpr Qt::Key kKeys[] = {Qt::Key_Tab,  Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape,
                             Qt::Key_Up,   Qt::Key_Down,    Qt::Key_Left,  Qt::Key_Right,  Qt::Key_A,
                             Qt::Key_1,    Qt::Key_PageDown};

std::string TypeName(const QWidget* w) {
  int status = 0;
  const char* mangled = typeid(*w).name();
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  return name;
}

// Video windows the operator floated out are bounded by the channels; they
// do not count as windows that pile up.
bool IsFloatedVideo(const QWidget* w) {
  return dynamic_cast<const QV_c264Wnd*>(w) || dynamic_cast<const QV_cPlayer*>(w);
}

// The visible top-level windows, each with its name: type#n.
std::vector<std::pair<QWidget*, std::string>> VisibleTopLevels() {
  std::vector<std::pair<QWidget*, std::string>> found;
  std::map<std::string, int> seen;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->width() <= 0 || w->height() <= 0) continue;
    const std::string type = TypeName(w);
    found.emplace_back(w, type + "#" + std::to_string(seen[type]++));
  }
  return found;
}

QWidget* FindTopLevel(const std::string& name) {
  for (const auto& [w, n] : VisibleTopLevels())
    if (n == name) return w;
  return nullptr;
}

template <typename T>
T Pick(std::mt19937& rng, T low, T high) {
  return std::uniform_int_distribution<T>(low, high)(rng);
}

bool Chance(std::mt19937& rng, int percent) { return Pick(rng, 0, 99) < percent; }

// The entries of a menu that a click may choose: never the program's exit.
std::vector<QAction*> Choosable(QMenu* menu, CMainFrame& frame) {
  std::vector<QAction*> choosable;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isEnabled() && a->isVisible() && a != frame.Action(CMainFrame::ID_APP_EXIT))
      choosable.push_back(a);
  return choosable;
}

bool IsExit(const QAction* a, CMainFrame& frame) { return a && a == frame.Action(CMainFrame::ID_APP_EXIT); }

}  // namespace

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
  std::printf("\n");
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

WalkStep RandomWalk::NextStep() {
  WalkStep step;
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    step.kind = Kind::MenuEntry;
    const int count = int(Choosable(menu, frame_).size());
    step.value = count == 0 || Chance(rng_, 10) ? -1 : Pick(rng_, 0, count - 1);
    return step;
  }
  if (dynamic_cast<QV_cLogBox*>(QApplication::activeModalWidget()) && Chance(rng_, 30)) {
    step.kind = Kind::LogOn;
    return step;
  }
  // Mostly the window in front: a menu, a modal dialog, else the window the
  // operator works in (a pop-up the last step opened, or the main window).
  QWidget* front = QApplication::activePopupWidget();
  if (!front) front = QApplication::activeModalWidget();
  if (!front) front = QApplication::activeWindow();
  if (!front || !front->isVisible()) front = &frame_;
  // The side panel may float as a window of its own; its doors are the main
  // window's all the same.
  const bool mainWindow = front == &frame_ || front == frame_.GetDialogBar();
  if (mainWindow && Chance(rng_, kDoorPercent))
    if (auto door = DoorStep()) return *door;
  const auto tops = VisibleTopLevels();
  if (tops.empty()) {
    step.kind = Kind::Key;
    step.key = Qt::Key_Escape;
    return step;
  }
  std::size_t chosen = Pick<std::size_t>(rng_, 0, tops.size() - 1);
  for (std::size_t i = 0; i < tops.size(); ++i)
    if (tops[i].first == front && Chance(rng_, 70)) chosen = i;
  return MouseStep(tops[chosen].first, tops[chosen].second);
}

WalkStep RandomWalk::MouseStep(QWidget* top, const std::string& name) {
  WalkStep step;
  step.window = name;
  // Half the points fall on a random control of the window, so that small
  // buttons are hit as often as the big areas.
  const auto kids = top->findChildren<QWidget*>();
  std::vector<QWidget*> shown;
  for (QWidget* k : kids)
    if (k->isVisible() && k->width() > 0 && k->height() > 0) shown.push_back(k);
  auto point = [&] {
    if (!shown.empty() && Chance(rng_, 50)) {
      QWidget* k = shown[Pick<std::size_t>(rng_, 0, shown.size() - 1)];
      const QPoint local(Pick(rng_, 0, k->width() - 1), Pick(rng_, 0, k->height() - 1));
      return k->mapTo(top, local);
    }
    return QPoint(Pick(rng_, 0, top->width() - 1), Pick(rng_, 0, top->height() - 1));
  };
  step.at = point();
  const int roll = Pick(rng_, 0, 99);
  if (roll < 35) {
    step.kind = Kind::Click;
    step.modifiers = Chance(rng_, 15) ? int(Qt::ControlModifier) : 0;
  } else if (roll < 47) {
    step.kind = Kind::DoubleClick;
  } else if (roll < 62) {
    step.kind = Kind::RightClick;
  } else if (roll < 70) {
    step.kind = Kind::Drag;
    step.to = point();
  } else if (roll < 78) {
    step.kind = Kind::Wheel;
    step.value = Chance(rng_, 50) ? 120 : -120;
  } else {
    step.kind = Kind::Key;
    step.key = kKeys[Pick<std::size_t>(rng_, 0, std::size(kKeys) - 1)];
  }
  return step;
}

// ---- doors --------------------------------------------------------------------------

// The controls of the main window through which an operator reaches what a
// random point seldom finds: the tool buttons (log off and on, the setting
// window, the account manager), the tree's rows (a DVR selected, the menus of
// the location, groups and DVRs with the user and create-group pop-ups), the
// side panel's tabs and pages (a search; Play, Stop and the playback's other
// controls) and the playback windows. A step through a door is an ordinary
// click at a point, so a replay of the log needs nothing of this.
std::optional<WalkStep> RandomWalk::DoorStep() {
  QV_cControlDlg* panel = frame_.GetControlDlg();
  struct Aim {
    QWidget* widget;
    QRect area;  // in the widget
  };
  std::vector<Aim> aims;
  int rightClicks = 10;  // percent of the steps through the door that are right clicks
  const auto shown = [](const QWidget* w) { return w && w->isVisible() && w->width() > 0 && w->height() > 0; };
  const auto controlsOf = [&](QWidget* parent) {
    for (QWidget* k : parent->findChildren<QWidget*>())
      if (shown(k) && k->isEnabled()) aims.push_back({k, k->rect()});
  };
  // The side panel's tabs: where a door behind a page not shown is found.
  const auto tabsOf = [&] {
    if (QV_cTabView* tabs = panel ? panel->GetTabView() : nullptr; shown(tabs)) {
      int left = 0;
      for (int right : tabs->TabRights()) {
        if (right > left) aims.push_back({tabs, QRect(left, 0, right - left, tabs->height())});
        left = right;
      }
    }
  };
  const int door = Pick(rng_, 0, 99);
  switch (door < 30 ? 0 : door < 60 ? 1 : door < 85 ? 2 : 3) {
    case 0:  // a tool button
      for (int b = QV_cMenuView::kSession; b <= QV_cMenuView::kUserAccount; ++b)
        if (QWidget* button = frame_.GetMenuView()->Button(b); shown(button) && button->isEnabled())
          aims.push_back({button, button->rect()});
      break;
    case 1:  // a row of the tree; its menus hold most of what it leads to
      if (QV_cConnectView* tree = panel ? panel->GetConnectView() : nullptr; shown(tree)) {
        rightClicks = 45;
        // Often the top row alone: its menu is the one way to the operator's
        // own configuration and to a new group.
        const bool topRowOnly = tree->GetTopRow() == 0 && Chance(rng_, 35);
        for (int row = tree->GetTopRow();
             row < tree->GetRowCount() && (row - tree->GetTopRow() + 1) * TreeRows::kRowHeight <= tree->height() &&
             !(topRowOnly && row > 0);
             ++row)
          aims.push_back({tree, QRect(TreeRows::kRowHeight, (row - tree->GetTopRow()) * TreeRows::kRowHeight,
                                      TreeRows::kRowHeight * 4, TreeRows::kRowHeight)});
      } else {
        tabsOf();
      }
      break;
    case 2:  // a control of the side panel's page, or one of its tabs
      if (!panel) break;
      if (QV_cSearchView* search = panel->GetSearchView(); shown(search)) {
        controlsOf(search);
        aims.push_back({search, search_bars::kHourBar});
        aims.push_back({search, search_bars::kMinuteBar});
      } else if (shown(panel->GetLiveView())) {
        controlsOf(panel->GetLiveView());
      }
      if (aims.empty() || Chance(rng_, 40)) {
        aims.clear();
        tabsOf();
      }
      break;
    case 3:  // a playback window
      for (const auto& wnd : frame_.GetFormView()->Windows())
        if (!wnd->IsLive() && shown(wnd.get())) aims.push_back({wnd.get(), wnd->rect()});
      break;
  }
  if (aims.empty()) return {};
  const Aim& aim = aims[Pick<std::size_t>(rng_, 0, aims.size() - 1)];
  QWidget* top = aim.widget->window();
  WalkStep step;
  for (const auto& [w, name] : VisibleTopLevels())
    if (w == top) step.window = name;
  if (step.window.empty()) return {};
  const QRect area = aim.area.intersected(aim.widget->rect());
  if (area.isEmpty()) return {};
  step.at = aim.widget->mapTo(top, QPoint(Pick(rng_, area.left(), area.right()), Pick(rng_, area.top(), area.bottom())));
  const int roll = Pick(rng_, 0, 99);
  step.kind = roll < rightClicks ? Kind::RightClick : roll < rightClicks + 20 ? Kind::DoubleClick : Kind::Click;
  return step;
}

bool RandomWalk::Perform(const WalkStep& step) {
  if (step.kind == Kind::MenuEntry) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    const auto choosable = Choosable(menu, frame_);
    if (step.value < 0 || step.value >= int(choosable.size())) {
      QTest::keyClick(menu, Qt::Key_Escape);
      return true;
    }
    menu->setActiveAction(choosable[std::size_t(step.value)]);
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  if (step.kind == Kind::LogOn) {
    auto* box = dynamic_cast<QV_cLogBox*>(QApplication::activeModalWidget());
    if (!box) return false;
    ++reached_[kLogOnDialog];
    const bool first = box->IsFirstAdministrator();
    for (QLineEdit* edit : {box->IdEdit(), box->PasswordEdit(), box->ConfirmEdit()}) edit->clear();
    QTest::keyClicks(box->IdEdit(), QString::fromStdString(options_.account));
    QTest::keyClick(box->IdEdit(), Qt::Key_Return);
    QTest::keyClicks(box->PasswordEdit(), QString::fromStdString(options_.password));
    QTest::keyClick(box->PasswordEdit(), Qt::Key_Return);
    if (first && box->isVisible()) {
      QTest::keyClicks(box->ConfirmEdit(), QString::fromStdString(options_.password));
      QTest::keyClick(box->ConfirmEdit(), Qt::Key_Return);
    }
    return true;
  }
  QWidget* top = FindTopLevel(step.window);
  QWindow* window = top ? top->windowHandle() : nullptr;
  if (!window) return false;
  CountReach(top, step);
  if (auto* menu = qobject_cast<QMenu*>(top)) {
    // The program's exit is never chosen, by mouse or by key.
    if (IsExit(menu->actionAt(step.at), frame_)) return false;
    if (step.kind == Kind::Key && IsExit(menu->activeAction(), frame_)) return false;
  }
  const auto mods = Qt::KeyboardModifiers(step.modifiers);
  switch (step.kind) {
    case Kind::Click: QTest::mouseClick(window, Qt::LeftButton, mods, step.at); break;
    case Kind::DoubleClick: QTest::mouseDClick(window, Qt::LeftButton, mods, step.at); break;
    case Kind::RightClick: QTest::mouseClick(window, Qt::RightButton, mods, step.at); break;
    case Kind::Drag: {
      // The press may close the window: the button is let go all the same
      // while it exists, or the window system would think it still held.
      const QPointer<QWindow> alive(window);
      QTest::mousePress(window, Qt::LeftButton, mods, step.at);
      if (alive) QTest::mouseMove(window, (step.at + step.to) / 2);
      if (alive) QTest::mouseMove(window, step.to);
      if (alive) QTest::mouseRelease(window, Qt::LeftButton, mods, step.to);
      break;
    }
    case Kind::Wheel: {
      QWidget* target = top->childAt(step.at);
      if (!target) target = top;
      const QPointF local = target->mapFrom(top, step.at);
      QWheelEvent wheel(local, top->mapToGlobal(step.at), QPoint(), QPoint(0, step.value), Qt::NoButton, mods,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(target, &wheel);
      break;
    }
    case Kind::Key: QTest::keyClick(window, Qt::Key(step.key), mods); break;
    default: return false;
  }
  return true;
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
// its last heartbeat, its own part of the time (running, or asleep on a lock,
// a join, a poll) passes the limit. What a busy machine did to it (kept it
// off a processor, or in uninterruptible sleep) does not count.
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
