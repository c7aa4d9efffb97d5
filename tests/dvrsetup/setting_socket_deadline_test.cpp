// The DVR-setting connection's deadlines, against the simulator's setting
// port and a DVR that falls silent: a reply or an acknowledgement owed and
// not come whole by its deadline ends the session, one that came when its
// deadline ran out counts, and a session that owes nothing lives on.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <poll.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "setting_packet.h"
#include "setting_socket_fixture.h"
#include "wait_for.h"

using dvrsim::SettingFault;

namespace {

// A DVR that falls silent while it owes something (a record asked for, the
// rest of a packet it began, the acknowledgement of an upload), or trickles
// it in a byte at a time, ends the session at the deadline from the request
// (or from the packet's first byte), reported once; the DVR is told goodbye.
TEST(SettingSocket, ADvrSilentWhileItOwesAReplyEndsTheSession) {
  constexpr int kDeadlineMs = 300;
  using Ending = QV_cSocket::Ending;
  const struct {
    const char* what;
    int stalled;  // the reply the simulator spoils; -1: none at all, nothing after the log-in answer
    SettingFault fault = SettingFault::StallMidPayload;
    Ending ending = Ending::NoReply;
  } cases[] = {
      {"configuration cut mid-payload", dvrsetting::kOpConfig},
      {"acknowledgement cut mid-header", 104},
      {"nothing after the log-in answer", -1},
      {"configuration trickled", dvrsetting::kOpConfig, SettingFault::Trickle},
      {"acknowledgement trickled", 104, SettingFault::Trickle},
      {"acknowledgement never sent", 104, SettingFault::NeverAcknowledge, Ending::NoAcknowledgement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Dvr> dvr;
    std::optional<SilentDvr> mute;
    if (c.stalled >= 0) {
      dvr.emplace(Config());
      dvr->sim.SetSettingFault({c.fault, c.stalled, std::chrono::milliseconds(50)});
    } else {
      mute.emplace(true);
    }
    SettingClient client(dvr ? dvr->Port() : mute->Port(), "admin", "1234");
    // Only the reply meant to stall has the short deadline: the configuration
    // before an upload comes in the program's own time.
    if (c.stalled != 104) client.socket.SetReplyTimeout(std::chrono::milliseconds(kDeadlineMs));
    ASSERT_TRUE(client.Connect());
    if (c.stalled == 104) {
      ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig), nullptr);
      client.socket.SetReplyTimeout(std::chrono::milliseconds(kDeadlineMs));
      // An acknowledgement begun is due as a reply is; one never begun, by its own deadline.
      if (c.ending == Ending::NoAcknowledgement)
        client.socket.SetUploadAckTimeout(std::chrono::milliseconds(kDeadlineMs));
      ASSERT_EQ(client.Upload(104, QByteArray(896, '\0')), 1);
    }
    ASSERT_NE(client.WaitFor(UM_DVR_ACK, dvrsetting::kOpDisconnect), nullptr);
    EXPECT_EQ(client.socket.GetEnding(), c.ending);
    EXPECT_FALSE(client.socket.IsLogIn());
    RunEvents(2 * kDeadlineMs);
    EXPECT_EQ(client.window.Count(UM_DVR_ACK, dvrsetting::kOpDisconnect), 1);
    EXPECT_EQ(client.window.Find(UM_DVR_DATA, dvrsetting::kOpConfig) != nullptr, c.stalled == 104);
    // A DVR still sending when the connection closes is reset, which may
    // take the goodbye with it.
    if (dvr && c.fault != SettingFault::Trickle) {
      EXPECT_TRUE(dvr->sim.WaitForPacket(dvrsetting::kOpDisconnect));
    }
    if (mute) {
      EXPECT_TRUE(WaitFor([&] { return mute->ClientClosed(); }));
    }
  }
}

// The reply has come when its deadline runs out, but the loop pass handles
// the timer before the socket's read event: that is no silence, and the
// session goes on.
TEST(SettingSocket, AReplyThatCameWhenItsDeadlineRanOutIsTaken) {
  constexpr auto kDeadline = std::chrono::milliseconds(200);
  Dvr dvr(Config());
  SettingClient client(dvr.Port(), "admin", "1234");
  ASSERT_TRUE(client.Connect());
  ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig), nullptr);  // nothing owed now
  auto* tcp = client.socket.findChild<QTcpSocket*>();
  ASSERT_NE(tcp, nullptr);
  std::vector<QPointer<QSocketNotifier>> readEvents;  // gone with the socket if the session ends
  for (QSocketNotifier* notifier : tcp->findChildren<QSocketNotifier*>()) {
    if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled()) readEvents.push_back(notifier);
  }
  ASSERT_FALSE(readEvents.empty());
  client.socket.SetReplyTimeout(kDeadline);
  for (const auto& notifier : readEvents) notifier->setEnabled(false);  // the read event waits its turn
  const auto asked = std::chrono::steady_clock::now();
  client.socket.RequestDvrVersion();
  pollfd watch{int(tcp->socketDescriptor()), POLLIN, 0};
  ASSERT_EQ(::poll(&watch, 1, 20000), 1) << "the record has come";
  std::this_thread::sleep_until(asked + 2 * kDeadline);
  RunEvents(int(kDeadline.count()));  // the deadline's timer, once or more
  for (const auto& notifier : readEvents) {
    if (notifier) notifier->setEnabled(true);
  }
  ASSERT_EQ(client.window.Count(UM_DVR_ACK, dvrsetting::kOpDisconnect), 0) << "no silence";
  EXPECT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpVersion), nullptr);
  EXPECT_TRUE(client.socket.IsLogIn());
}

// The deadline runs only while a reply is owed: an idle session lives on.
TEST(SettingSocket, ASessionThatOwesNothingOutlivesTheReplyDeadline) {
  constexpr int kDeadlineMs = 3000;
  Dvr dvr(Config());
  SettingClient client(dvr.Port(), "admin", "1234");
  client.socket.SetReplyTimeout(std::chrono::milliseconds(kDeadlineMs));
  ASSERT_TRUE(client.Connect());
  client.socket.RequestHddInfo();
  client.socket.RequestDvrVersion();
  ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpVersion), nullptr);
  ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig), nullptr);
  ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpDiskInfo), nullptr);
  client.socket.Send_Ping();  // answered by nothing, and owed nothing
  RunEvents(kDeadlineMs + 1000);
  EXPECT_TRUE(client.socket.IsLogIn());
  EXPECT_EQ(client.window.Count(UM_DVR_ACK, dvrsetting::kOpDisconnect), 0);
}

}  // namespace
