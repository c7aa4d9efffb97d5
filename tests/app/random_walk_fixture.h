#pragma once
// Random input over the whole program, as a careless operator gives it:
// clicks, double clicks, right clicks with a random menu entry, drags, wheel
// turns and keys at random points of the visible windows, while the DVRs
// are killed, hung and restarted at random.
//
// Every step is written to the walk's log as one line the moment it is
// taken, so that a walk that crashed can be replayed from its log (and
// shortened by deleting lines). The same seed gives the same choices; the
// program's timing makes the windows they land on differ from run to run,
// which a replay of the log does not have.
//
// Steps run on the user-interface thread from a timer, so they go on inside
// the nested event loops of menus and modal dialogs; the DVR faults run on
// a thread of their own, so that a simulator stopping never holds the
// program's event loop.
#include <QPoint>
#include <QTimer>

#include <array>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "thread_time_watch.h"

class CMainFrame;
class QMenu;
class QString;
class QWidget;

namespace dvrsim {
class DvrSimulator;
}

struct WalkStep {
  enum class Kind {
    Click,        // left (or Ctrl+left) click at a point of a window
    DoubleClick,
    RightClick,
    Drag,         // left button from one point to another
    Wheel,        // a wheel turn at a point; value: the angle
    Key,          // a key to the window's focus widget
    MenuEntry,    // of the open menu: value = index among its choosable entries, -1 = Escape
    LogOn,        // types the walker's account into the open log-on dialog
    Answer,       // the program's question answered: value 1 yes, 0 no
    DvrKill,      // value: the DVR; closes its ports and every connection
    DvrHang,      // the DVR's connections go silent and new ones hear nothing
    DvrSlowStart, // back on its port, silent for a few seconds before it answers
    DvrRestart,   // back on its port, answering at once
  };
  std::int64_t atMs = 0;  // from the walk's start
  Kind kind = Kind::Click;
  std::string window;  // the top-level's type and number among those of its type: "CMainFrame#0"
  QPoint at;
  QPoint to;
  int key = 0;
  int modifiers = 0;
  int value = 0;
};

std::string FormatStep(const WalkStep& step);
std::optional<WalkStep> ParseStep(const std::string& line);
bool IsDvrStep(WalkStep::Kind kind);
// DVRs in the address book, every group's together.
int DvrCount(const CMainFrame& frame);

// The DVRs that the walk kills, hangs and restarts. Owned by the test.
struct WalkDvr {
  dvrsim::DvrSimulator* sim = nullptr;
  std::uint16_t port = 0;
};

class RandomWalk {
 public:
  struct Options {
    std::uint32_t seed = 1;
    std::chrono::seconds length{40};
    std::string logPath;
    std::vector<WalkStep> replay;  // non-empty: these steps instead of random ones
    std::string account = "walker";
    std::string password = "Walk-1234";
    int topLevelLimit = 8;  // windows open at once, beside the video windows floated out
  };

  RandomWalk(CMainFrame& frame, std::vector<WalkDvr> dvrs, Options options);
  ~RandomWalk();
  RandomWalk(const RandomWalk&) = delete;
  RandomWalk& operator=(const RandomWalk&) = delete;

  // Walks for the whole length, then closes the menus and dialogs left open
  // and brings every DVR back. Returns what went wrong; empty when nothing.
  std::vector<std::string> Run();

  // The answer to a question the program asks (the confirm hook), by its title.
  bool Answer(const QString& title);

 private:
  void Tick();
  void Finish();
  WalkStep NextStep();
  WalkStep MouseStep(QWidget* top, const std::string& name);
  std::optional<WalkStep> DoorStep();
  bool Perform(const WalkStep& step);
  void Record(const WalkStep& step);
  void CheckTopLevels();
  void CheckFocusRecords();
  void CountReach(QWidget* top, const WalkStep& step);
  void CountLogOnChange();
  void PrintReach() const;
  std::int64_t Elapsed() const;

  void ChaosLoop();
  void PerformDvr(const WalkStep& step);
  void HangWatch();

  CMainFrame& frame_;
  std::vector<WalkDvr> dvrs_;
  Options options_;
  std::mt19937 rng_;
  std::mt19937 chaosRng_;
  std::deque<WalkStep> pending_;  // replay: steps still to come (user-interface ones)
  std::deque<WalkStep> pendingDvr_;
  std::deque<int> answers_;       // replay: the answers in order
  std::ofstream log_;
  std::mutex logMutex_;
  std::deque<std::string> recent_;  // the last lines, printed when the walk fails
  std::chrono::steady_clock::time_point start_;
  QTimer timer_;
  bool finishing_ = false;
  bool done_ = false;
  std::vector<std::string> faults_;

  // How often the walk reached the places a random point seldom finds.
  enum Place { kLogOnDialog, kLoggedOff, kLoggedOn, kUserPopup, kCreateGroupPopup, kSettingWindow,
               kPlaybackWindow, kPlaybackControls, kPlaces };
  std::array<int, kPlaces> reached_{};
  int steps_ = 0;
  bool loggedOn_ = true;

  std::atomic<bool> stop_{false};
  std::mutex stopMutex_;
  std::condition_variable stopped_;
  std::thread chaos_;
  // The hang watch: the user-interface thread's answers, told apart from
  // what the machine did to it.
  ThreadTimeWatch uiThread_;  // made on the UI thread with the walk
  std::mutex beatLock_;       // held only to copy a beat
  std::optional<ThreadTimes> lastBeat_;
  ThreadSpan longestSilence_;  // the watch's own; read once it has ended
  QTimer heartbeat_;
  std::thread watch_;
};
