// The report connection after its log-in, against a scripted DVR that sends
// byte-exact streams: a short camera-information payload and a report record
// that trickles in one byte at a time.
#include <gtest/gtest.h>

#include "connection_fixture.h"
#include "qv_messages.h"
#include "wire_bytes.h"

using namespace std::chrono_literals;

namespace {

TEST(ConnectionReportTest, ShortCameraPayloadAndATricklingReportRecord) {
  std::atomic<bool> allButLastSent{false}, sendLast{false};
  RawDvr dvr([&](RawDvr::Peer& peer) {
    // 100 bytes reach cameras 0, 1 and the first bytes of camera 2.
    auto reply = ReplyHeader(0, 100);
    std::vector<std::uint8_t> cameras(100, 0);
    cameras[0] = cameras[36] = cameras[72] = 1;
    reply.insert(reply.end(), cameras.begin(), cameras.end());
    peer.Send(reply);
    EXPECT_EQ(peer.ReadLine(), "report -X -S");

    std::vector<std::uint8_t> record(dvrproto::kReportSize, 0);
    dvrproto::WriteLe32(record, 4, 1700000000);
    dvrproto::WriteLe32(record, 20, 0x5);   // motion on channels 1 and 3
    dvrproto::WriteLe32(record, 36, 0x1);   // recording on channel 1
    for (std::size_t i = 0; i + 1 < record.size(); ++i) {
      peer.Send(std::span(record).subspan(i, 1));
      std::this_thread::sleep_for(1ms);
    }
    allButLastSent = true;
    while (!sendLast) std::this_thread::sleep_for(1ms);
    peer.Send(std::span(record).last(1));
    peer.WaitClosed(5s);
  });
  QV_cUserDB db;
  BusRecorder bus;
  auto site = MakeSite(dvr.Port(), &db);

  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return bus.Count(UM_PTZ_TARGET) == 1; }));
  for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(site->m_CameraInfo[ch].ptz, ch <= 2 ? 1 : 0) << ch;

  ASSERT_TRUE(PumpUntil([&] { return allButLastSent.load(); }));
  PumpFor(30ms);
  EXPECT_EQ(bus.Count(UM_REPORT_CHANGED), 0);  // 139 of 140 bytes: nothing yet
  sendLast = true;
  ASSERT_TRUE(PumpUntil([&] { return bus.Count(UM_REPORT_CHANGED) == 1; }));
  // The site keeps the new masks once the handlers have run.
  EXPECT_TRUE(PumpUntil([&] {
    std::lock_guard lock(site->m_csReport);
    return site->m_nLastReport[2] == 0x5 && site->m_nLastReport[4] == 0x1;
  }));
  site->DisConnect(0);
  EXPECT_TRUE(PumpUntil([&] { return dvr.Done(); }));
}

}  // namespace
