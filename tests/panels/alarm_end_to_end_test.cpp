// From a DVR's report to an alarm the operator sees and hears: a site
// connected to the DVR simulator reports motion; the alarm settings raise the
// alarm, the alarm strip shows it and asks for the beep at its blink, the
// beep plays, and the event log holds one row for the report.
#include <QTest>

#include "QV_cAlarmView.h"
#include "QV_cEventManager.h"
#include "QV_cListCtrl.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "dvr_simulator.h"
#include "events_fixture.h"
#include "pump.h"
#include "shots.h"

namespace {

class AlarmEndToEndTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    dvrsim::SimConfig config;
    config.userId = "admin";
    config.password = "1234";
    dvr_ = std::make_unique<dvrsim::DvrSimulator>(config);
    dvr_->Start();
    AddGroupRow("North", "g-n");
    Sql().Exec(
        "INSERT INTO UserInfo (nDvrKind, strGroupName, strName, strAdress, str_nID, strId, strPwd, nCmdPort, "
        "nDataPort) VALUES ('2', 'North', 'Gate', '127.0.0.1', 'k1', 'admin', '1234', ?, '0')",
        {QString::number(dvr_->Port())});
    // Alarms on motion, with the sound on.
    std::filesystem::create_directories(Root() / "CFG");
    std::ofstream(Root() / "CFG/Eventlist.inf")
        << "[Event List]\r\nR001=1\r\nR002=0\r\nR003=0\r\nR004=0\r\nR005=1\r\nR006=1\r\nR007=1\r\n";

    data_ = std::make_unique<QV_cUpdateData>();
    strip_ = std::make_unique<QV_cAlarmView>();
    strip_->OnInitialUpdate();
    strip_->SetUpdateData(data_.get());
    strip_->resize(900, QV_cAlarmView::kHeight);
    strip_->show();
    manager_ = std::make_unique<QV_cEventManager>(data_.get());
    manager_->OnInitDialog();
  }
  void TearDown() override {
    if (QV_cUserInfo* site = data_->GetInfo(QString("k1"))) site->DisConnect(0);
    manager_.reset();
    strip_.reset();
    data_.reset();
    dvr_.reset();
    EventsTest::TearDown();
  }

  std::unique_ptr<dvrsim::DvrSimulator> dvr_;
  std::unique_ptr<QV_cUpdateData> data_;
  std::unique_ptr<QV_cAlarmView> strip_;
  std::unique_ptr<QV_cEventManager> manager_;
};

TEST_F(AlarmEndToEndTest, AMotionReportRaisesTheAlarmLogsOneRowAndBeeps) {
  QV_cUserInfo* site = data_->GetInfo(QString("k1"));
  ASSERT_NE(site, nullptr);
  site->Connect(0);
  ASSERT_TRUE(PumpUntil([&] {
    const auto lines = dvr_->ReceivedLines(dvrsim::ConnectionKind::Report);
    return site->GetStatus() >= 2 && std::find(lines.begin(), lines.end(), "report -X -S\n") != lines.end();
  }));

  const auto now = std::int32_t(std::time(nullptr));
  dvr_->SendReport(Report(now, 0x4));
  ASSERT_TRUE(PumpUntil([&] { return !strip_->Notice().NoticeText().isEmpty(); }));
  EXPECT_EQ(strip_->Notice().NoticeText(), "Motion Detection");
  EXPECT_EQ(strip_->Notice().DetailText(), "Gate - CH 3");
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "k1");
  ASSERT_TRUE(PumpUntil([&] { return Rows("SELECT count(*) FROM Eventlog")[0][0] == "1"; }));
  EXPECT_EQ(Rows("SELECT strName, motion, ViewTime FROM Eventlog"),
            (SqlRows{{"Gate", "4", QString::number(now)}}));
  // The event manager listed it live.
  ASSERT_EQ(manager_->EventList()->GetItemCount(), 1);
  EXPECT_EQ(manager_->EventList()->Row(0)->motion, 4u);

  // Each blink tick beeps the chosen sound once (the strip's own timer may
  // have ticked already while the test waited).
  const int before = beeps_.Count();
  strip_->OnTimer(0);
  strip_->OnTimer(0);
  EXPECT_EQ(beeps_.Count(), before + 2);
  EXPECT_EQ(beeps_.types, std::vector<UINT>(std::size_t(beeps_.Count()), kBeepExclamation));
  const QImage image = strip_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width() - 140; ++x) red += image.pixelColor(x, y).red() > 60 ? 1 : 0;
  }
  EXPECT_GT(red, 100);

  // Motion unchanged, recording started: logged, but no alarm.
  QV_cUserDB::QVMessage(UM_ALARM_NOTICE, 0, 0);
  QV_SDVR_REPORT recording = Report(now + 1, 0x4);
  recording.recordingMask = 0x1;
  dvr_->SendReport(recording);
  ASSERT_TRUE(PumpUntil([&] { return Rows("SELECT count(*) FROM Eventlog")[0][0] == "2"; }));
  EXPECT_EQ(strip_->Notice().NoticeText(), "");
  EXPECT_EQ(QV_cRegedit::Get_Event_Key(), "");
}

}  // namespace
