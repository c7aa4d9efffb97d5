#pragma once
// What the setting-connection tests share: the simulator as their DVR, a
// window that records every reply the socket delivers, a socket session
// wired to it, and a silent DVR that accepts one connection, keeps what it
// receives and never answers.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "QV_cDvrInfo.h"
#include "QV_cSocket.h"
#include "dvr_simulator.h"
#include "message_window.h"
#include "qv_messages.h"

// The simulator's configuration for the setting tests: log-in admin / 1234.
inline dvrsim::SimConfig Config(int channels = 4, bool pal = false) {
  dvrsim::SimConfig config;
  config.channels = channels;
  config.userId = "admin";
  config.password = "1234";
  config.setting.pal = pal;
  return config;
}

// The simulator, running, and its setting port.
struct Dvr {
  explicit Dvr(dvrsim::SimConfig config) : sim(std::move(config)) { sim.Start(); }
  std::uint16_t Port() const { return sim.SettingPort(); }
  dvrsim::DvrSimulator sim;
};

struct DeliveredReply {
  UINT msg = 0;  // UM_DVR_DATA or UM_DVR_ACK
  int opcode = 0;
  int result = 0;
  QByteArray payload;
};

class ReplyWindow : public MessageWindow {
 public:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The first reply with this message and opcode, or null.
  const DeliveredReply* Find(UINT msg, int opcode) const;
  int Count(UINT msg, int opcode) const;

  std::vector<DeliveredReply> replies;
  std::function<void(const DeliveredReply&)> onReply;  // runs inside the message
};

// One socket logged in (or not) to 127.0.0.1:port.
class SettingClient {
 public:
  SettingClient(std::uint16_t port, const QString& userId, const QString& password);

  // Connects and waits for the outcome; true when logged in.
  bool Connect();
  // Connects and hands the configuration block that follows to info.
  bool ConnectAndTakeBlock(QV_cDvrInfo& info);
  // Waits (spinning the event loop) for a reply; null after the deadline.
  const DeliveredReply* WaitFor(UINT msg, int opcode, int count = 1);
  // Sends an upload of `section`.
  int Upload(int opcode, const QByteArray& section);

  ReplyWindow window;
  QV_cSocket socket;
  std::optional<bool> finished;  // the connectFinished outcome
  int finishedSignals = 0;
};

// A DVR that accepts one connection and never says a word, or, with
// acceptLogIn, answers the log-in packet and then never says a word.
class SilentDvr {
 public:
  explicit SilentDvr(bool acceptLogIn = false);
  ~SilentDvr();
  std::uint16_t Port() const { return port_; }
  // Bytes received so far, and whether the client has closed.
  QByteArray Received() const;
  bool ClientClosed() const { return closed_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closed_{false};
  mutable std::mutex mutex_;
  QByteArray received_;
};
