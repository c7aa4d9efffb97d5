#pragma once
// The DVR-setting window as an operator meets it, on its own: a simulated
// DVR, an administrator logged on, and a stand-in main window that relays
// uploads to the window, answers which site it edits and deletes the window
// when asked to close it. Notices the window shows are collected.
#include <QTabBar>
#include <memory>
#include <vector>

#include "QV_cPop_SettingDvr.h"
#include "QV_cSocket.h"
#include "QV_cUserInfo.h"
#include "dvr_simulator.h"
#include "fake_main_window.h"

class SettingWindowFixture {
 public:
  explicit SettingWindowFixture(int channels = 4, bool pal = false);
  ~SettingWindowFixture();

  // Creates and shows the window for the simulator's setting port.
  void Open(const QString& userId = "admin", const QString& password = "1234");
  // Open, then wait until the configuration and the version have arrived.
  bool OpenAndLoad();
  // Waits (running the event loop) for the condition; false after the deadline.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000);
  // Waits, running the event loop (the window's socket writes from it), until
  // the simulator has received `count` packets of this opcode.
  bool WaitForPacket(int opcode, int count = 1);
  // The notices shown so far (the event loop is run first).
  const std::vector<QString>& Notices();

  // Clicks tab i of a tab bar as the operator does.
  static void ClickTab(QTabBar* bar, int i);
  // Section `code` of the simulator's block now.
  std::vector<std::uint8_t> DvrSection(int code) const;
  // Section `code` of every upload the simulator received, oldest first.
  std::vector<std::vector<std::uint8_t>> Uploads(int code) const;

  dvrsim::DvrSimulator sim;
  QV_cUserInfo site{nullptr, 3};
  FakeMainWindow main;
  std::unique_ptr<QV_cPop_SettingDvr> window;
  int closeRequests = 0;
  // The window's deadlines, given to it by Open.
  std::chrono::milliseconds uploadAck{dvrdeadline::kUploadAck};
  std::chrono::milliseconds reply{dvrdeadline::kReply};

 private:
  std::vector<QString> m_notices;
};
