// The DVR-setting connection against the simulator's setting port, offscreen:
// log-in (the exact packet, acceptance, refusal, texts that cannot be sent),
// configuration blocks of both layouts decoded, the version and disk records,
// uploads and their acknowledgements, replies the client must reject, the
// connection ending, and Cancel while connecting (its deadlines:
// setting_socket_deadline_test).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "QV_cDvrInfo.h"
#include "config_fields.h"
#include "dvr_simulator.h"
#include "hanging_resolver.h"
#include "setting_packet.h"
#include "setting_records.h"
#include "setting_socket_fixture.h"
#include "wait_for.h"

using dvrsim::SettingFault;

namespace {

// Copies the bytes into a new QByteArray.
QByteArray AsQByteArray(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A view with no copy. It is valid only while the QByteArray lives and is not modified.
std::span<const std::uint8_t> AsBytes(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

TEST(SettingSocket, LogsInWithTheExactPacketAndAsksForTheConfiguration) {
  Dvr dvr(Config());
  SettingClient client(dvr.Port(), "admin", "1234");
  ASSERT_TRUE(client.Connect());
  EXPECT_TRUE(client.socket.IsLogIn());
  EXPECT_FALSE(client.socket.IsFail());
  // The client requests the configuration on its own after log-in. Waiting for that packet makes
  // sure both packets are in the list before it is read.
  ASSERT_TRUE(dvr.sim.WaitForPacket(dvrsetting::kOpConfig));

  const auto packets = dvr.sim.ReceivedPackets();
  ASSERT_GE(packets.size(), 2u);
  const auto& login = packets[0];
  EXPECT_EQ(login.header.size, 32u);
  EXPECT_EQ(login.header.opcode, 32);
  EXPECT_EQ(login.header.subCode, 0);
  EXPECT_EQ(login.header.result, 0u);
  // The payload is the user and password joined by one space, with the rest of the 32 bytes zero.
  std::vector<std::uint8_t> expected(32, 0);
  const std::string text = "admin 1234";
  std::copy(text.begin(), text.end(), expected.begin());
  EXPECT_EQ(login.payload, expected);
  // The configuration request carries no payload.
  EXPECT_EQ(packets[1].header.opcode, dvrsetting::kOpConfig);
  EXPECT_EQ(packets[1].header.size, 0u);

  // The log-in answer is an acknowledgement of opcode 0; the block follows.
  const auto* block = client.WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig);
  ASSERT_NE(block, nullptr);
  ASSERT_FALSE(client.window.replies.empty());
  EXPECT_EQ(client.window.replies[0].msg, UINT(UM_DVR_ACK));
  EXPECT_EQ(client.window.replies[0].opcode, 0);
  // The delivered block must equal the simulator's block byte for byte.
  EXPECT_EQ(block->payload, AsQByteArray(dvr.sim.SettingBlock()));
}

TEST(SettingSocket, ARefusedLogInFailsAtOnceAndSaysGoodbye) {
  struct Case {
    const char* what;
    bool refuseByScript;
    const char* password;
  };
  // Both a scripted refusal and a wrong password must take the same path.
  const Case cases[] = {{"scripted refusal", true, "1234"}, {"wrong password", false, "4321"}};
  for (const Case& c : cases) {
    auto config = Config();
    config.setting.refuseLogin = c.refuseByScript;
    Dvr dvr(config);
    SettingClient client(dvr.Port(), "admin", c.password);
    EXPECT_FALSE(client.Connect()) << c.what;
    // Refused is what separates a refusal from waiting out the log-in deadline.
    EXPECT_EQ(client.socket.GetFailure(), QV_cSocket::Failure::Refused) << c.what << " (not the time-out)";
    EXPECT_TRUE(client.socket.IsFail());
    // Even after a refusal, the client still sends the disconnect packet to the DVR.
    EXPECT_TRUE(dvr.sim.WaitForPacket(dvrsetting::kOpDisconnect)) << c.what;
    EXPECT_TRUE(client.window.replies.empty()) << c.what;
    // connectFinished fires exactly once per attempt.
    EXPECT_EQ(client.finishedSignals, 1);
  }
}

TEST(SettingSocket, ALogInTextThatCannotBeSentIsRefusedBeforeConnecting) {
  struct Case {
    QString user, password;
    bool sendable;
    QV_cSocket::Failure failure;
  };
  const QString u15 = "abcdefghijklmno";
  // User and password are joined with one space. 15 + 1 + 15 makes 31 bytes, which fits, while a
  // 16-character password makes 32, which is LoginTooLong. The leading ä takes two bytes in UTF-8,
  // so that 15-character user also makes 32. A space inside a field and an empty user give
  // LoginNotSendable.
  const Case cases[] = {
      {u15, "123456789012345", true, QV_cSocket::Failure::None},  // 31 bytes: fits
      {u15, "1234567890123456", false, QV_cSocket::Failure::LoginTooLong},
      {QString::fromUtf8("\xc3\xa4") + "bcdefghijklmno", "123456789012345", false, QV_cSocket::Failure::LoginTooLong},
      {"admin", "12 34", false, QV_cSocket::Failure::LoginNotSendable},
      {"", "1234", false, QV_cSocket::Failure::LoginNotSendable},
  };
  for (const Case& c : cases) {
    auto config = Config();
    // The simulator uses the same credentials, so the sendable case actually logs in.
    config.userId = c.user.toStdString();
    config.password = c.password.toStdString();
    Dvr dvr(config);
    SettingClient client(dvr.Port(), c.user, c.password);
    EXPECT_EQ(client.Connect(), c.sendable) << c.user.toStdString() << " " << c.password.toStdString();
    EXPECT_EQ(client.socket.GetFailure(), c.failure);
    if (!c.sendable) {
      // A text that is refused never opens a connection to the simulator.
      EXPECT_EQ(dvr.sim.SettingConnections(), 0);
    }
  }
}

TEST(SettingSocket, ABadFirstHeaderFailsTheAttempt) {
  for (const SettingFault fault : {SettingFault::BadOpcode, SettingFault::OversizeHeader, SettingFault::BadSubCode}) {
    Dvr dvr(Config());
    // The fault is aimed at the log-in answer, the first reply the client reads; each variant must
    // end as BadReply with nothing delivered.
    dvr.sim.SetSettingFault({fault, dvrsetting::kOpLoginAccepted});
    SettingClient client(dvr.Port(), "admin", "1234");
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.socket.GetFailure(), QV_cSocket::Failure::BadReply);
    EXPECT_TRUE(client.window.replies.empty());
  }
}

TEST(SettingSocket, ConfigurationsOfBothLayoutsAndVideoTypesDecode) {
  struct Field {
    const char* what;
    std::function<int(const QV_cDvrInfo&)> get;
    std::function<int(int channels, bool pal)> expected;
  };
  // Each entry reads one decoded value and gives what the simulator should produce for the setup.
  // For example, type is 20 for 16 channels and 10 otherwise, and video type is 2 with pal and 1
  // without.
  const Field fields[] = {
      {"type", [](auto& i) { return i.GetType(); }, [](int n, bool) { return n == 16 ? 20 : 10; }},
      {"system ID", [](auto& i) { return i.GetSystemConf_SystemID(); }, [](int, bool) { return 12; }},
      {"video type", [](auto& i) { return i.GetDisplayConf_VideoType(); }, [](int, bool pal) { return pal ? 2 : 1; }},
      {"VOP mode", [](auto& i) { return i.GetVopMode(); }, [](int, bool pal) { return pal ? 1 : 0; }},
      {"last sensor type", [](auto& i) { return i.GetAlarmInConf_Type(i.GetLayout()->channels - 1); },
       [](int n, bool) { return (n - 1) % 2; }},
      {"alarm 2 type", [](auto& i) { return i.GetAlarmOutConf_Type(1); }, [](int, bool) { return 1; }},
      {"alarm dwell code", [](auto& i) { return i.GetAlarmOutConf_DWell(); }, [](int, bool) { return 2; }},
      {"resolution", [](auto& i) { return i.GetRecord_Resolution(); }, [](int, bool) { return 1; }},
      {"schedule rate", [](auto& i) { return i.GetRecord_Schedule(0); }, [](int, bool) { return 3; }},
      {"schedule quality", [](auto& i) { return i.GetRecord_Schedule(1); }, [](int, bool) { return 4; }},
      {"event rate", [](auto& i) { return i.GetRecord_Event(0); }, [](int, bool) { return 1; }},
      {"event quality", [](auto& i) { return i.GetRecord_Event(1); }, [](int, bool) { return 2; }},
      {"event dwell code", [](auto& i) { return i.GetRecord_Event(2); }, [](int, bool) { return 3; }},
      {"panic rate", [](auto& i) { return i.GetRecord_Panic(0); }, [](int, bool) { return 0; }},
      {"panic quality", [](auto& i) { return i.GetRecord_Panic(1); }, [](int, bool) { return 5; }},
      {"panic dwell code", [](auto& i) { return i.GetRecord_Panic(2); }, [](int, bool) { return 6; }},
      {"motion cell inside", [](auto& i) { return i.GetMotionArea(0, 1, 5); }, [](int, bool) { return 1; }},
      {"motion cell outside", [](auto& i) { return i.GetMotionArea(0, 0, 5); }, [](int, bool) { return 0; }},
      {"last channel's cell", [](auto& i) { return i.GetMotionArea(3, 4, 11); }, [](int, bool) { return 1; }},
  };
  // Four channels and sixteen channels cover both layouts, each with pal off and on.
  const std::pair<int, bool> setups[] = {{4, false}, {4, true}, {16, false}, {16, true}};
  for (const auto& [channels, pal] : setups) {
    Dvr dvr(Config(channels, pal));
    SettingClient client(dvr.Port(), "admin", "1234");
    QV_cDvrInfo info;
    ASSERT_TRUE(client.ConnectAndTakeBlock(info));
    for (const Field& f : fields)
      EXPECT_EQ(f.get(info), f.expected(channels, pal)) << f.what << ", " << channels << " channels, pal " << pal;
    const int last = channels - 1;
    // Names end with the one-based channel number, so the last of 16 channels is "Camera 16".
    EXPECT_EQ(info.GetChConf_ChannelName(last), QString("Camera %1").arg(channels));
    EXPECT_EQ(info.GetAlarmInConf_Title(last), QString("Door %1").arg(channels));
    EXPECT_EQ(info.GetAlarmOutConf_Title(0), "Siren 1");
    EXPECT_EQ(info.GetAlarmOutConf_Title(4), "Beep");
  }
}

TEST(SettingSocket, VersionAndDiskRecordsArriveWhole) {
  Dvr dvr(Config());
  SettingClient client(dvr.Port(), "admin", "1234");
  ASSERT_TRUE(client.Connect());
  // Both requests go out back to back. Each reply is then awaited by its own opcode, so their
  // arrival order does not matter here.
  client.socket.RequestHddInfo();
  client.socket.RequestDvrVersion();
  const auto* disks = client.WaitFor(UM_DVR_DATA, dvrsetting::kOpDiskInfo);
  const auto* version = client.WaitFor(UM_DVR_DATA, dvrsetting::kOpVersion);
  ASSERT_TRUE(disks && version);
  // The payload must parse as a whole record before its fields are checked.
  const auto parsedVersion = dvrsetting::ParseVersionRecord(AsBytes(version->payload));
  ASSERT_TRUE(parsedVersion);
  EXPECT_EQ(parsedVersion->name, "DVR simulator");
  EXPECT_EQ(parsedVersion->note, "2024-03-18");
  EXPECT_EQ(parsedVersion->minor, 4);
  const auto parsedDisks = dvrsetting::ParseDiskRecord(AsBytes(disks->payload));
  ASSERT_TRUE(parsedDisks);
  EXPECT_EQ((*parsedDisks)[0].sizeKb, 262144000u);
  EXPECT_EQ((*parsedDisks)[1].sizeKb, 0u);
  EXPECT_EQ((*parsedDisks)[2].smart, 1);
  EXPECT_EQ((*parsedDisks)[2].temperature, 47);
}

TEST(SettingSocket, UploadsAreAcknowledgedWithTheDvrsResult) {
  Dvr dvr(Config(16));
  SettingClient client(dvr.Port(), "admin", "1234");
  QV_cDvrInfo info;
  ASSERT_TRUE(client.ConnectAndTakeBlock(info));

  // A network section with a new sender, staged as a page would.
  QByteArray section(info.GetBuff(114), info.GetBuffSize(114));
  const auto bytes = std::span(reinterpret_cast<std::uint8_t*>(section.data()), std::size_t(section.size()));
  auto network = *dvrsetting::ReadNetwork(bytes);
  network.sender = "desk@example.com";
  ASSERT_TRUE(dvrsetting::WriteNetwork(bytes, network));

  // A return of 1 means the upload was sent.
  ASSERT_EQ(client.Upload(114, section), 1);
  const auto* ack = client.WaitFor(UM_DVR_ACK, 114);
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->result, 0);
  // The last packet the simulator received is the upload, and its size and bytes match the edited
  // section exactly.
  const auto uploaded = dvr.sim.ReceivedPackets().back();
  EXPECT_EQ(uploaded.header.opcode, 114);
  EXPECT_EQ(uploaded.header.size, 556u);
  EXPECT_EQ(AsQByteArray(uploaded.payload), section);
  ASSERT_TRUE(info.SetBuff(114, section.constData(), int(section.size())));  // what the window does on 0
  // After SetBuff, the 12748 bytes starting 740 bytes before section 104's buffer in info must
  // equal the simulator's whole stored block, which shows the DVR applied the upload.
  EXPECT_EQ(AsQByteArray(dvr.sim.SettingBlock()), QByteArray(info.GetBuff(104) - 740, 12748));

  // A non-zero result: the DVR keeps its section.
  dvr.sim.SetUploadResult(5);
  const auto before = dvr.sim.SettingBlock();
  QByteArray record(info.GetBuff(109), info.GetBuffSize(109));
  // One byte is changed so that an applied upload would show up in the stored block.
  record[2] = 0;
  ASSERT_EQ(client.Upload(109, record), 1);
  const auto* refused = client.WaitFor(UM_DVR_ACK, 109);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->result, 5);
  // With result 5 the stored block is unchanged.
  EXPECT_EQ(dvr.sim.SettingBlock(), before);

  // Requests the protocol does not allow are not sent.
  const QV_sDvrSection outside[] = {{4, 99}, {4, 126}, {-1, 104}, {12749, 104}};
  for (const auto& desc : outside) EXPECT_EQ(client.socket.Send_DvrInfo(record.constData(), &desc), 0) << desc.opcode;
  EXPECT_EQ(client.socket.Send_DvrInfo(nullptr, outside), 0);
}

TEST(SettingSocket, AnUnansweredUploadNeverReachesTheWindow) {
  Dvr dvr(Config());
  dvr.sim.SetSettingFault({SettingFault::NeverAcknowledge, -1});
  SettingClient client(dvr.Port(), "admin", "1234");
  ASSERT_TRUE(client.Connect());
  ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig), nullptr);
  ASSERT_EQ(client.Upload(105, QByteArray(104, '\0')), 1);
  client.socket.RequestDvrVersion();  // answered after the upload: replies keep their order
  // Because replies keep their order, the version arriving means any acknowledgement for 105 would
  // already have arrived.
  ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpVersion), nullptr);
  EXPECT_EQ(client.window.Count(UM_DVR_ACK, 105), 0);
  // A missing acknowledgement does not end the session.
  EXPECT_TRUE(client.socket.IsLogIn());
}

// Replies the client cannot use: a block the configuration refuses ("Wrong
// Data"), headers out of bounds (the session ends as wrong data) and a reply
// cut off by the connection's end (never delivered).
TEST(SettingSocket, RepliesThatCannotBeUsedEndTheSessionOrAreRefused) {
  struct Case {
    SettingFault fault;
    bool delivered;  // the configuration reply reaches the window
    QV_cSocket::Ending ending;
  };
  // ShortBlock delivers a block 100 bytes short, which SetDvr refuses with 1 while the session
  // stays up. Header faults end the session as WrongData and a close mid-payload as
  // ConnectionLost; in none of those is the configuration reply delivered.
  const Case cases[] = {
      {SettingFault::ShortBlock, true, QV_cSocket::Ending::None},
      {SettingFault::OversizeHeader, false, QV_cSocket::Ending::WrongData},
      {SettingFault::BadOpcode, false, QV_cSocket::Ending::WrongData},
      {SettingFault::BadSubCode, false, QV_cSocket::Ending::WrongData},
      {SettingFault::CloseMidPayload, false, QV_cSocket::Ending::ConnectionLost},
  };
  for (const Case& c : cases) {
    // The fault number labels failures, since the enum does not print.
    const int faultNo = int(c.fault);
    Dvr dvr(Config(16));
    dvr.sim.SetSettingFault({c.fault, dvrsetting::kOpConfig});
    SettingClient client(dvr.Port(), "admin", "1234");
    ASSERT_TRUE(client.Connect()) << faultNo;
    if (c.delivered) {
      const auto* reply = client.WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig);
      ASSERT_NE(reply, nullptr) << faultNo;
      EXPECT_EQ(reply->payload.size(), 12748 - 100);
      QV_cDvrInfo info;
      EXPECT_EQ(info.SetDvr(reply->payload), 1) << "Wrong Data";
      EXPECT_TRUE(client.socket.IsLogIn());
      continue;
    }
    // The end of the session reaches the window as an acknowledgement carrying the disconnect
    // opcode.
    const auto* end = client.WaitFor(UM_DVR_ACK, dvrsetting::kOpDisconnect);
    ASSERT_NE(end, nullptr) << faultNo;
    EXPECT_EQ(client.socket.GetEnding(), c.ending) << faultNo;
    EXPECT_FALSE(client.socket.IsLogIn());
    EXPECT_EQ(client.window.Find(UM_DVR_DATA, dvrsetting::kOpConfig), nullptr) << faultNo;
    EXPECT_EQ(client.window.Find(UM_DVR_ACK, dvrsetting::kOpConfig), nullptr) << faultNo;
    // Reported once; nothing follows and nothing more is sent.
    RunEvents(50);
    // The disconnect is the last reply and appears exactly once.
    EXPECT_EQ(client.window.replies.back().opcode, dvrsetting::kOpDisconnect);
    EXPECT_EQ(client.window.Count(UM_DVR_ACK, dvrsetting::kOpDisconnect), 1);
    client.socket.Send_Ping();
    // After the end, an upload is refused with 0.
    EXPECT_EQ(client.Upload(104, QByteArray(896, '\0')), 0);
  }
}

TEST(SettingSocket, RepliesInOneByteWritesParseTheSame) {
  // Replies are copied into tuples so the two runs compare with ==, because DeliveredReply defines
  // no comparison.
  auto run = [](bool oneByte) {
    Dvr dvr(Config(16, true));
    if (oneByte) dvr.sim.SetSettingFault({SettingFault::OneByteWrites, -1});
    SettingClient client(dvr.Port(), "admin", "1234");
    EXPECT_TRUE(client.Connect());
    client.socket.RequestHddInfo();
    client.socket.RequestDvrVersion();
    // The acknowledgement is the last reply asked for, so waiting for it waits for all five.
    client.Upload(112, QByteArray(580, '\x01'));
    EXPECT_NE(client.WaitFor(UM_DVR_ACK, 112), nullptr);
    std::vector<std::tuple<UINT, int, int, QByteArray>> seen;
    for (const auto& r : client.window.replies) seen.emplace_back(r.msg, r.opcode, r.result, r.payload);
    return seen;
  };
  const auto whole = run(false);
  const auto split = run(true);
  ASSERT_EQ(whole.size(), 5u);  // log-in answer, block, disks, version, acknowledgement
  EXPECT_EQ(split, whole);
}

TEST(SettingSocket, TheEndOfTheConnectionIsReportedOnceAndMessagesStopAtDisConnect) {
  {
    Dvr dvr(Config());
    SettingClient client(dvr.Port(), "admin", "1234");
    ASSERT_TRUE(client.Connect());
    ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig), nullptr);
    // Stopping the simulator drops the connection from its side.
    dvr.sim.Stop();
    ASSERT_NE(client.WaitFor(UM_DVR_ACK, dvrsetting::kOpDisconnect), nullptr);
    EXPECT_EQ(client.socket.GetEnding(), QV_cSocket::Ending::ConnectionLost);
    EXPECT_EQ(client.window.replies.size(), 3u);  // log-in answer, block, end
  }
  {
    // A window that disconnects while handling the block gets nothing more.
    Dvr dvr(Config());
    SettingClient client(dvr.Port(), "admin", "1234");
    // The handler disconnects from inside the delivery of the configuration block.
    client.window.onReply = [&](const DeliveredReply& reply) {
      if (reply.opcode == dvrsetting::kOpConfig) client.socket.DisConnect();
    };
    dvr.sim.SetSettingFault({SettingFault::OneByteWrites, -1});  // the end of the block and more in flight
    ASSERT_TRUE(client.Connect());
    client.socket.RequestDvrVersion();
    ASSERT_NE(client.WaitFor(UM_DVR_DATA, dvrsetting::kOpConfig), nullptr);
    // Waits until the simulator sees the close, then spins events so that any bytes already in
    // flight reach the socket.
    ASSERT_TRUE(WaitFor([&] { return dvr.sim.OpenConnections() == 0; }));
    RunEvents(100);
    // The block stays the last reply: the version requested earlier never reaches the window.
    EXPECT_EQ(client.window.replies.back().opcode, dvrsetting::kOpConfig);
  }
}

TEST(SettingSocket, CancelWhileConnectingEndsTheAttemptSilently) {
  {
    // Waiting for the log-in answer.
    SilentDvr dvr;
    SettingClient client(dvr.Port(), "admin", "1234");
    client.socket.Connect();
    ASSERT_TRUE(WaitFor([&] { return dvr.Received().size() >= 64; }));  // the log-in packet is out
    client.socket.DisConnect();
    ASSERT_TRUE(WaitFor([&] { return dvr.ClientClosed(); }));
    const QByteArray received = dvr.Received();
    ASSERT_EQ(received.size(), 96);  // log-in, then the goodbye
    // Offset 64 + 4 is byte 4 of the 32-byte goodbye header, the byte that holds its opcode.
    EXPECT_EQ(received[64 + 4], char(dvrsetting::kOpDisconnect));
    RunEvents(50);
    // Cancel reports no outcome.
    EXPECT_FALSE(client.finished.has_value());
    client.socket.Send_Ping();  // nothing to send on
  }
  {
    // Before the connection is even up: nothing is reported after Cancel.
    SilentDvr dvr;
    SettingClient client(dvr.Port(), "admin", "1234");
    client.socket.Connect();
    // Cancel comes straight after Connect, before the connection is up.
    client.socket.DisConnect();
    RunEvents(100);
    EXPECT_FALSE(client.finished.has_value());
    // Nothing at all reaches the DVR.
    EXPECT_TRUE(dvr.Received().isEmpty());
  }
}

// A DVR entered by host name: the name is looked up apart, so nothing waits
// on the name server; a name that does not resolve fails the attempt, and an
// attempt ended while the lookup hangs reports nothing, then or later.
TEST(SettingSocket, AHostNameIsLookedUpApart) {
  // One simulator serves all three attempts.
  Dvr dvr(Config());
  {
    HangingResolver resolver;
    // The answer is given before connecting, so the name resolves to loopback.
    resolver.Answer(htonl(INADDR_LOOPBACK));
    SettingClient client(dvr.Port(), "admin", "1234");
    // This replaces the loopback address set by the constructor with a host name.
    client.socket.SetEnvironment("dvr.example", QString::number(dvr.Port()), "admin", "1234");
    EXPECT_TRUE(client.Connect());
  }
  {
    HangingResolver resolver;
    // A lookup with no address must fail as HostNotFound.
    resolver.Answer(std::nullopt);
    SettingClient client(dvr.Port(), "admin", "1234");
    client.socket.SetEnvironment("dvr.example", QString::number(dvr.Port()), "admin", "1234");
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.socket.GetFailure(), QV_cSocket::Failure::HostNotFound);
  }
  {
    HangingResolver resolver;
    SettingClient client(dvr.Port(), "admin", "1234");
    client.socket.SetEnvironment("dvr.example", QString::number(dvr.Port()), "admin", "1234");
    client.socket.Connect();
    // The cancel happens only once the lookup has started.
    ASSERT_TRUE(resolver.WaitForLookups(1));
    client.socket.DisConnect();  // Cancel: returns at once, the lookup is left
    // An answer that comes after Cancel must not lead to a connection or a report.
    resolver.Answer(htonl(INADDR_LOOPBACK));
    RunEvents(200);
    EXPECT_FALSE(client.finished.has_value());
    // Only the first block's client ever connects; the failed and cancelled lookups never do.
    EXPECT_EQ(dvr.sim.SettingConnections(), 1) << "only the first client's";
  }
}

TEST(SettingSocket, AClosedPortAndASilentDvrFail) {
  std::uint16_t closedPort;
  {
    Dvr dvr(Config());
    // The simulator is destroyed at the end of the block, which leaves its port closed.
    closedPort = dvr.Port();
  }
  SettingClient refused(closedPort, "admin", "1234");
  EXPECT_FALSE(refused.Connect());
  // A closed port fails as Unreachable.
  EXPECT_EQ(refused.socket.GetFailure(), QV_cSocket::Failure::Unreachable);

  SilentDvr silent;
  SettingClient waiting(silent.Port(), "admin", "1234");
  EXPECT_FALSE(waiting.Connect());  // after the 10 s log-in limit
  EXPECT_EQ(waiting.socket.GetFailure(), QV_cSocket::Failure::TimedOut);
  // After the time-out, the client also closes its socket.
  EXPECT_TRUE(WaitFor([&] { return silent.ClientClosed(); }));
}

}  // namespace
