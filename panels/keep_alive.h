#pragma once
// The keep-alive of the connected DVRs: every period (measured from the end
// of a round) the line "-------\n" goes out on each open connection of every
// DVR whose status is 2 or more, while somebody is logged on. A DVR whose
// line cannot be sent whole on a connection it still holds (not one the
// operator closed meanwhile), or whose live connection has received nothing
// for liveSilence although it asked for channels (a DVR whose program hangs
// while its TCP stack still answers), is disconnected. While nobody is
// logged on no line is sent, but a round still disconnects a DVR that ended
// a connection it holds (its receive thread saw the close) or whose live
// connection fell silent.
//
// Thread contract:
// - one loop thread and kWorkers send workers, all owned: Stop joins them,
//   so none outlives the sites or the roster; a DVR is handed to a worker
//   only while no send to it is under way, so a stalled DVR never piles up
//   work (a send never waits: a DVR that has stopped reading takes no line);
// - workers hold the DVR they serve shared, so deleting it meanwhile cannot
//   free it under them;
// - the disconnection runs on the user-interface thread (posted; skipped when
//   the DVR was deleted or this object stopped meanwhile), where every other
//   connect and disconnect of a site runs; nothing here waits for that thread.
// Start and Stop run on the user-interface thread; Stop joins the threads,
// whose sends never wait for a DVR, so it never waits on the network.
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QV_cUserInfo;
class SiteRoster;

struct KeepAliveTiming {
  std::chrono::milliseconds period{3500};        // from the end of one round to the next
  std::chrono::milliseconds liveSilence{10000};  // a live connection this quiet counts as dead
};

class KeepAlive {
 public:
  static constexpr int kWorkers = 4;
  using Timing = KeepAliveTiming;
  // Sends line on connection conn of site; true when it went out whole.
  using Sender = std::function<bool(QV_cUserInfo& site, int conn, const QString& line)>;
  static const QString kLine;

  explicit KeepAlive(const SiteRoster& roster, Timing timing = {}, Sender sender = {});
  ~KeepAlive();  // stops
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;

  void Start();
  void Stop();
  // Rounds finished so far (any thread).
  int Rounds() const { return rounds_.load(); }

 private:
  using SitePtr = std::shared_ptr<QV_cUserInfo>;

  void KeepAliveLoop();
  void SendWorker();
  // The lines of one round to one DVR; false when it is to be disconnected.
  bool KeepAliveProc(QV_cUserInfo& site);
  // Queues site unless a send to it is queued or under way.
  void Dispatch(SitePtr site);
  // The live connection received nothing for timing_.liveSilence.
  bool LiveSilent(const QV_cUserInfo& site) const;
  void Disconnect(const SitePtr& site);

  const SiteRoster& roster_;
  const Timing timing_;
  const Sender sender_;
  std::mutex mutex_;
  std::condition_variable wake_;  // the loop's wait and the workers' queue
  bool stop_ = false;
  std::deque<SitePtr> queue_;
  std::vector<const QV_cUserInfo*> busy_;  // queued or being served
  std::atomic<int> rounds_{0};
  std::shared_ptr<int> alive_;  // posted disconnections check it (user-interface thread)
  std::thread loop_;
  std::vector<std::thread> workers_;
};
