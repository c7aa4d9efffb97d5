#pragma once
// Which DVR the automatic reconnection asks to connect next, and when the
// connect-failure counts are cleared. A plain class: each pass hands it the
// time and the sites' states, so tests drive it with a fake clock.
//
// Rules of one pass:
// - nothing while nobody is logged on;
// - a DVR is eligible when its automatic-connection setting is on, the
//   operator has not closed it, fewer than kMaxFailures connects in a row
//   failed, no attempt of it is under way, and its status is 0 (nothing up),
//   2 (report connection only) or -1 (its host did not resolve: that counted
//   as a failed connect, and it is tried again from the start);
// - at most one request per pass, for the first eligible DVR in tree order:
//   the report connection at status 0 or -1, the live connection at 2;
// - the failure counts are cleared kClearAfter after the last time a pass
//   asked for a connection, met a connect under way, or saw a count reach
//   kMaxFailures; the clearing happens at the first pass after that moment,
//   before the DVRs are judged.
#include <bitset>
#include <chrono>
#include <optional>
#include <vector>

// A site as one pass sees it.
struct QV_sSiteState {
  int id = 0;              // site id, 0..127
  int status = 0;          // 0, 1, 2, 4, 12, 14; -1 host not resolved
  bool connecting = false;  // its TCP connect runs now
  bool pending = false;     // a connection of it is being opened (lookup, connect or log-in)
  bool liveClosed = false;  // the operator disconnected it or stopped its live view
  bool automatic = false;   // automatic-connection setting on
  int connectFail = 0;      // consecutive failed connects
};

struct QV_sReconnectPlan {
  bool clearCounts = false;  // set every site's failure count to 0 before acting
  int site = -1;             // index of the site to connect; -1 = none
  int kind = 0;              // connection to ask for: 0 report, 1 live
};

class ReconnectScheduler {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kClearAfter{180};
  static constexpr int kMaxFailures = 3;

  QV_sReconnectPlan Plan(Clock::time_point now, bool loggedOn, const std::vector<QV_sSiteState>& sites);

  static bool IsEligible(const QV_sSiteState& site);
  // When the counts will next be cleared (none scheduled: nullopt).
  std::optional<Clock::time_point> ClearAt() const { return clearAt_; }

 private:
  std::optional<Clock::time_point> clearAt_;
  std::bitset<128> exhausted_;  // sites whose count had reached kMaxFailures at the last pass
};
