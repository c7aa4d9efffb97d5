#pragma once
// One connection of the simulated DVR, served by its own thread: the log-in
// exchange, then whatever the commands ask for: camera information and
// report records, live frames, search answers and playback. A connection
// takes its role from its first command after log-in.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "live_streamer.h"
#include "login_exchange.h"
#include "playback_server.h"
#include "simulator_state.h"
#include "socket_io.h"

namespace dvrsim {

class Session {
 public:
  Session(UniqueFd socket, SimulatorState& state);
  ~Session();  // shuts the socket down and joins the thread
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start();
  // Ends the connection from any thread: the thread's reads and sends fail.
  void Shutdown();
  void Join();
  bool Finished() const { return finished_; }

  // A report record for this connection, sent when it is a report
  // connection whose records were started.
  void QueueReport(const QV_SDVR_REPORT& report);

 private:
  // What an item is, for the faults that rewrite one.
  enum class ItemShape { Reply, ReportRecord, LiveFrame };

  void Run();
  // The greeting, unless a fault cuts it short and leaves the connection mute.
  void Greet();
  bool ReadLines();
  // After the loop: lines the peer sent before it went, still unread.
  void RecordLeftLines();
  void HandleLine(const std::string& line);
  void HandleCommand(const ReceivedCommand& command);
  void SendDueWork(Clock::time_point now);
  int MillisUntilWork(Clock::time_point now) const;
  void SendReportRecord(const QV_SDVR_REPORT& report);
  void SendItem(std::span<const std::uint8_t> item, ItemShape shape);
  void ApplyFault(FaultMode mode, std::span<const std::uint8_t> item, ItemShape shape);
  bool SendRaw(std::span<const std::uint8_t> bytes);
  void Log(const std::string& text) const;

  SimulatorState& state_;
  UniqueFd socket_;
  const int id_;
  std::thread thread_;
  std::atomic<bool> finished_{false};

  // Used by the connection's thread only.
  ConnectionKind kind_ = ConnectionKind::Unknown;
  LoginExchange login_;
  LiveStreamer live_;
  PlaybackServer playback_;
  std::string partialLine_;
  bool open_ = true;
  bool stalled_ = false;
  bool mute_ = false;  // lines are recorded and never answered
  int itemsSent_ = 0;
  int faultServed_ = 0;  // serial of the last fault plan this connection showed
  bool reporting_ = false;
  Clock::time_point nextReport_;
  std::uint32_t noise_;

  std::mutex queueMutex_;
  std::deque<QV_SDVR_REPORT> queuedReports_;
};

}  // namespace dvrsim
