#pragma once
// What the connection tests share: a bus window that records what a site
// broadcasts and binds counting frame sinks the way the grid view binds video
// windows, a scripted raw DVR for byte-exact streams, and a helper that spins
// the event loop (worker broadcasts run on the user-interface thread).
#include <QCoreApplication>
#include <QString>
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "QV_cRegedit.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "dvr_simulator.h"
#include "frame_sink.h"
#include "hang_watchdog.h"
#include "pump.h"

// Simulator set-ups: the log-in every test uses; with it four channels of
// the sample stream (60 s of playback each) and fast report records.
dvrsim::SimConfig LoginConfig();
dvrsim::SimConfig FourChannelConfig();

// Spins the event loop for a while.
void PumpFor(std::chrono::milliseconds time);
// Spins the event loop until the simulator has received line on a connection of kind.
bool PumpUntilLine(const dvrsim::DvrSimulator& dvr, dvrsim::ConnectionKind kind, const std::string& line);

// Weighted by place, so a byte out of place changes it too.
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes);

// A video window stand-in: counts the frames handed to it (any thread).
class CountingSink : public MessageWindow, public QV_IFrameSink {
 public:
  struct Frame {
    std::uint32_t videoSize, audioSize;
    int pal, resolution, rateCode, channelInData;
    bool keyFrame;
    bool startsWithStartCode;  // H.264 start code right after the descriptor
    std::uint32_t byteSum;     // of every data byte, descriptor included
    std::int64_t recorded;     // the recorded second it belongs to
  };
  LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
  void PushFrame(GopPtr frame) override;
  int PlaybackDelay() override { return delay; }

  std::vector<Frame> Frames() const;
  int Count() const;

  std::atomic<int> delay{0};
  std::atomic<int> pushMillis{0};  // a slow window: time each hand-over takes
 private:
  mutable std::mutex mutex_;
  std::vector<Frame> frames_;
};

// One bus window that records a site's broadcasts and plays the grid view's
// part: on UM_ADD_DVR_WINDOWS it binds one CountingSink per enabled channel.
class BusRecorder : public QV_cRegedit {
 public:
  BusRecorder() { QV_cUserDB::SetRegedit(this); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  std::vector<int> statuses;      // UM_DVR_STATUS values, in order
  std::vector<QString> texts;     // UM_STATUS_TEXT texts, in order
  std::vector<UINT> messages;     // every message, in order
  int Count(UINT msg) const;
  // Sinks by channel (null when none was bound).
  CountingSink* Live(int ch) { return live_[ch]; }
  CountingSink* Playback(int ch) { return playback_[ch]; }
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;

 private:
  std::vector<std::unique_ptr<CountingSink>> sinks_;
  CountingSink* live_[16] = {};
  CountingSink* playback_[16] = {};
};

// The main window stand-in: records what is sent to it.
class MainWindowProbe : public MessageWindow {
 public:
  MainWindowProbe() { QV_cUserDB::SetMainWnd(this); }
  ~MainWindowProbe() override { QV_cUserDB::SetMainWnd(nullptr); }
  LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override {
    messages.push_back(msg);
    return 0;
  }
  std::vector<UINT> messages;
};

// A site of kind "2" (4 channels) at 127.0.0.1:port with the given log-in.
std::unique_ptr<QV_cUserInfo> MakeSite(std::uint16_t port, QV_cUserDB* db = nullptr, const char* kind = "2");

// A DVR stand-in that speaks exactly what a test tells it: it accepts one
// connection, accepts the log-in at once (result 1), and then runs the
// script on its own thread.
class RawDvr {
 public:
  class Peer {
   public:
    explicit Peer(int fd) : fd_(fd) {}
    void Send(std::span<const std::uint8_t> bytes);
    void Send(const std::vector<std::uint8_t>& bytes) { Send(std::span(bytes)); }
    // The next command line without its "\n"; empty when the connection ends.
    std::string ReadLine();
    // True when the client closed the connection within the time.
    bool WaitClosed(std::chrono::milliseconds timeout);

   private:
    int fd_;
    std::string pending_;
  };
  using Script = std::function<void(Peer&)>;

  // receiveBuffer (bytes, when > 0): a small window, as of a DVR that reads slowly.
  explicit RawDvr(Script script, int receiveBuffer = 0);
  ~RawDvr();
  std::uint16_t Port() const { return port_; }
  bool Done() const { return done_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

// Wire pieces for RawDvr scripts.
std::vector<std::uint8_t> ReplyHeader(std::int32_t result, std::uint32_t length, std::int32_t code = 0);
// A live packet: 8-byte header (big-endian length) and payload.
std::vector<std::uint8_t> LivePacket(std::span<const std::uint8_t> payload);
