// The setting pages on their own, driven through their controls offscreen:
// when "Apply" is enabled, what each page uploads, and the pages' own rules.
// The main window is a stand-in that records the uploads.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "QV_cSett_Event.h"
#include "QV_cSett_Event_00.h"
#include "QV_cSett_Manager.h"
#include "QV_cSett_Network.h"
#include "QV_cSett_Record.h"
#include "QV_cSett_Setup.h"
#include "qv_messages.h"
#include "setting_page_fixture.h"
#include "wire_bytes.h"

using namespace dvrsetting;

namespace {

// The section as the info holds it now, to compare with what a page sent.
SectionCopy Stored(const QV_cDvrInfo& info, int code) { return CopySection(&info, code); }

// Compares only up to the shorter length, so a size difference alone reports nothing; {1,2,3}
// against {1,5,3,9} gives {1}.
std::vector<std::size_t> Changed(const SectionCopy& a, const SectionCopy& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) at.push_back(i);
  }
  return at;
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

}  // namespace

// ---- Record -------------------------------------------------------------------------

TEST(RecordPage, ApplyFollowsTheChangeAndUploadsTheWholeSection) {
  PageHost host;
  auto info = MakeDvrInfo(16, false);
  QV_cSett_Record page;
  page.resize(600, 450);
  page.show();
  page.SortData(info.get());
  // Right after loading, the page matches the stored section, so there is nothing to upload.
  EXPECT_FALSE(page.ApplyButton()->isEnabled());

  QComboBox* quality = page.GridList(1, 1);  // Event quality, stored "Good"
  ASSERT_EQ(quality->currentIndex(), 2);
  // Index 4 differs from the stored 2, which enables Apply; picking 2 again makes the page equal
  // to what is stored.
  PickEntry(quality, 4);
  EXPECT_TRUE(page.ApplyButton()->isEnabled());
  PickEntry(quality, 2);
  EXPECT_FALSE(page.ApplyButton()->isEnabled()) << "changed back: nothing to upload";

  PickEntry(page.GridList(0, 0), 4);  // Schedule rate " 1 IPS"
  Click(page.ApplyButton());
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].opcode, 109);
  const SectionCopy stored = Stored(*info, kRecordSection);
  // Only byte 145 differs, so the page sends the whole section with just the schedule rate's new
  // index in it.
  EXPECT_EQ(Changed(stored, host.sent[0].bytes), std::vector<std::size_t>{145});
  EXPECT_EQ(host.sent[0].bytes[145], 4);
  // The host answered 1, so the send counts as done and Apply goes off, though info still holds
  // the old bytes.
  EXPECT_FALSE(page.ApplyButton()->isEnabled());
  EXPECT_EQ(Stored(*info, kRecordSection), stored) << "the block changes only when the DVR acknowledges";
}

TEST(RecordPage, ValuesOutsideTheListsShowBlankAndGoBackAsStored) {
  PageHost host;
  auto info = MakeDvrInfo(4, true, [](const Layout& layout, std::span<std::uint8_t> block) {
    auto s = SectionOf(layout, block, kRecordSection);
    s[2] = 9;                         // resolution
    dvrproto::WriteLe32(s, 8, 45);    // event dwell: not a list entry
    s[48 + 8] = 0xFF;                 // panic rate
  });
  QV_cSett_Record page;
  page.show();
  page.SortData(info.get());
  // An index of -1 means no entry is selected: each of the three values outside its list shows
  // blank.
  EXPECT_EQ(page.ResolutionList()->currentIndex(), -1);
  EXPECT_EQ(page.GridList(1, 2)->currentIndex(), -1);
  EXPECT_EQ(page.GridList(2, 0)->currentIndex(), -1);
  EXPECT_EQ(page.GridList(0, 0)->itemText(2), " 6 IPS") << "PAL block with VOP mode 1: the 25-based rates";

  PickEntry(page.GridList(2, 1), 0);  // Panic quality "Max"
  Click(page.ApplyButton());
  ASSERT_EQ(host.sent.size(), 1u);
  // Only the panic quality byte at 48+9 differs: the resolution, dwell and rate that were shown
  // blank go back with their stored bytes.
  EXPECT_EQ(Changed(Stored(*info, kRecordSection), host.sent[0].bytes), std::vector<std::size_t>{48 + 9});
}

TEST(RecordPage, TabWalksThePagesOwnOrder) {
  QV_cSett_Record page;
  page.show();
  // Tab moves focus only within the active window, so the page is made active before any key is
  // sent.
  QApplication::setActiveWindow(&page);
  page.CloseButton()->setFocus();
  QTest::keyClick(page.CloseButton(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page.ResolutionList()) << "from Close round to the first list";
  page.GridList(0, 1)->setFocus();
  QTest::keyClick(page.GridList(0, 1), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page.GridList(1, 0)) << "the disabled Schedule dwell is skipped";
  QTest::keyClick(page.GridList(1, 0), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), page.GridList(0, 1));
}

// ---- Setup --------------------------------------------------------------------------

TEST(SetupPage, TitlesAndTypesUploadSensorsThenAlarmOutputs) {
  PageHost host;
  auto info = MakeDvrInfo(4, false, [](const Layout& layout, std::span<std::uint8_t> block) {
    // Sensor records are 40 bytes apart, with the type at offset 17 within each record, which
    // matches the checks on the sent bytes below.
    SectionOf(layout, block, kAlarmInSection)[40 * 2 + 17] = 7;  // sensor 3's type: neither NO nor NC
  });
  QV_cSett_Setup page;
  page.resize(600, 450);
  page.show();
  page.SortData(info.get());
  // On a 4-channel block the sensor rows from 4 to 15 are unused: their titles are disabled and
  // their type lists are hidden.
  for (int i = 4; i < 16; ++i) {
    EXPECT_FALSE(page.SensorTitle(i)->isEnabled()) << i;
    EXPECT_FALSE(page.SensorType(i)->isVisible()) << i;
  }
  // The type value 7 matches no list entry, so nothing is selected.
  EXPECT_EQ(page.SensorType(2)->currentIndex(), -1);

  QLineEdit* title = page.SensorTitle(1);
  EXPECT_EQ(title->text(), "Door 2");
  title->setFocus();
  QTest::keyClick(title, Qt::Key_X);
  EXPECT_TRUE(page.ApplyButton()->isEnabled());
  QTest::keyClick(title, Qt::Key_Backspace);
  EXPECT_FALSE(page.ApplyButton()->isEnabled()) << "typed back as it was";

  title->selectAll();
  QTest::keyClicks(title, "Back door 123X");  // 14 characters: the edit takes 12
  EXPECT_EQ(title->text(), "Back door 12");
  // This changes an alarm output, so the second section below has something new in it.
  PickEntry(page.AlarmType(3), 0);
  Click(page.ApplyButton());
  // Apply sends the sensor section (104) first and then the alarm output section (105).
  ASSERT_EQ(host.sent.size(), 2u);
  EXPECT_EQ(host.sent[0].opcode, 104);
  EXPECT_EQ(host.sent[1].opcode, 105);
  const SectionCopy& sensors = host.sent[0].bytes;
  // Sensor record 1's title takes bytes 40 to 52: the 12 typed characters and then the terminating
  // zero.
  EXPECT_EQ(std::string(sensors.begin() + 40, sensors.begin() + 53), std::string("Back door 12\0", 13));
  EXPECT_EQ(sensors[40 * 2 + 17], 7) << "an untouched type goes back as stored";
  // Only byte 80 of the alarm output section differs, from the alarm type that was picked.
  EXPECT_EQ(Changed(Stored(*info, kAlarmOutSection), host.sent[1].bytes), std::vector<std::size_t>{80});
}

// Titles the DVR keeps may be longer than the 12 characters one may type:
// they are shown whole and go back unchanged with another change.
TEST(SetupPage, LongStoredTitlesGoBackWhole) {
  PageHost host;
  const std::string sensorTitle = "Loading bay door";  // 16 characters: the whole room but its zero
  const std::string alarmTitle = "Yard siren east";    // 15
  auto info = MakeDvrInfo(4, false, [&](const Layout& layout, std::span<std::uint8_t> block) {
    auto sensors = SectionOf(layout, block, kAlarmInSection);
    // Sensor record 0 begins with its title, so the 16 characters start at offset 0 and the zero
    // goes at 16.
    std::copy(sensorTitle.begin(), sensorTitle.end(), sensors.begin());
    sensors[sensorTitle.size()] = 0;
    auto alarms = SectionOf(layout, block, kAlarmOutSection);
    // The alarm output title is written at offset 4 of the section.
    std::copy(alarmTitle.begin(), alarmTitle.end(), alarms.begin() + 4);
    alarms[4 + alarmTitle.size()] = 0;
  });
  QV_cSett_Setup page;
  page.resize(600, 450);
  page.show();
  page.SortData(info.get());
  EXPECT_EQ(page.SensorTitle(0)->text().toStdString(), sensorTitle);
  EXPECT_EQ(page.AlarmTitle(0)->text().toStdString(), alarmTitle);

  // Picks whichever of entries 0 and 1 is not current, so the type changes whatever the simulator
  // stored.
  PickEntry(page.SensorType(1), page.SensorType(1)->currentIndex() == 0 ? 1 : 0);
  Click(page.ApplyButton());
  ASSERT_EQ(host.sent.size(), 2u);
  // The 16-character title goes back as it is stored, not cut to the 12 characters the edit
  // allows.
  EXPECT_EQ(Changed(Stored(*info, kAlarmInSection), host.sent[0].bytes), std::vector<std::size_t>{40 + 17});
  // The alarm output section is sent too, even though none of its bytes changed.
  EXPECT_EQ(host.sent[1].bytes, Stored(*info, kAlarmOutSection));
}

// ---- Network ------------------------------------------------------------------------

TEST(NetworkPage, ServerAddressIsCheckedBeforeUpload) {
  PageHost host;
  auto info = MakeDvrInfo(4, false);
  QV_cSett_Network page;
  page.show();
  // The network page is loaded through SetDvrInfo, not through SortData.
  page.SetDvrInfo(info.get());
  QLineEdit* server = page.ServerEdit();
  EXPECT_EQ(server->text(), "192.168.0.10");

  server->setFocus();
  QTest::keyClick(server, Qt::Key_1);
  EXPECT_TRUE(page.ApplyButton()->isEnabled());
  QTest::keyClick(server, Qt::Key_Backspace);
  EXPECT_FALSE(page.ApplyButton()->isEnabled()) << "typed back as it was";

  server->selectAll();
  // "10.1" has only two parts, so the check must refuse it even though Apply is enabled.
  QTest::keyClicks(server, "10.1");
  ASSERT_TRUE(page.ApplyButton()->isEnabled());
  Click(page.ApplyButton());
  // Runs pending events so that the notice reaches host.notices before it is counted.
  QCoreApplication::processEvents();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(host.notices.size(), 1u) << "the operator is told what is wrong";

  QTest::keyClick(server, Qt::Key_End);  // the refusal selected the text
  QTest::keyClicks(server, ".7.9");
  Click(page.ApplyButton());
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].opcode, 114);
  EXPECT_EQ(Changed(Stored(*info, kNetworkSection), host.sent[0].bytes), (std::vector<std::size_t>{40, 41, 42, 43}));
  EXPECT_EQ(SectionCopy(host.sent[0].bytes.begin() + 40, host.sent[0].bytes.begin() + 44), (SectionCopy{10, 1, 7, 9}));
}

TEST(NetworkPage, UseDnsShowsTheOtherStoredFormAndTextsKeepTheirRoom) {
  PageHost host;
  auto info = MakeDvrInfo(16, true);
  QV_cSett_Network page;
  page.show();
  page.SetDvrInfo(info.get());
  // Checking DNS shows the stored host name instead of the address. That differs from the loaded
  // form, so Apply is enabled; unchecking restores both.
  Click(page.DnsCheck());
  EXPECT_EQ(page.ServerEdit()->text(), "smtp.example.com");
  EXPECT_TRUE(page.ApplyButton()->isEnabled());
  Click(page.DnsCheck());
  EXPECT_EQ(page.ServerEdit()->text(), "192.168.0.10");
  EXPECT_FALSE(page.ApplyButton()->isEnabled());

  QLineEdit* sender = page.SenderEdit();  // 64 bytes with the terminating zero
  sender->setFocus();
  sender->selectAll();
  // 70 characters are typed, but the edit keeps 63, so the 64-byte field at offset 240 always ends
  // in a zero.
  QTest::keyClicks(sender, QString(70, 'a'));
  EXPECT_EQ(sender->text().size(), 63);
  Click(page.ApplyButton());
  ASSERT_EQ(host.sent.size(), 1u);
  const SectionCopy& s = host.sent[0].bytes;
  // The last typed character lands at 240+62 and the zero at 240+63.
  EXPECT_EQ(s[240 + 62], 'a');
  EXPECT_EQ(s[240 + 63], 0);
  const SectionCopy stored = Stored(*info, kNetworkSection);
  // Bytes 433 to 439 are never touched by the page and must go out exactly as they were read.
  EXPECT_TRUE(std::equal(s.begin() + 433, s.begin() + 440, stored.begin() + 433)) << "streaming settings as read";
}

// ---- Action -------------------------------------------------------------------------

TEST(ActionPage, RowsLoadFromTheWordsAndUploadTheirSection) {
  PageHost host;
  auto info = MakeDvrInfo(4, false, [](const Layout& layout, std::span<std::uint8_t> block) {
    // Each channel's action word is a 32-bit little-endian value; channel 1's is at offset 12 and
    // channel 2's is 20 bytes further on.
    const auto s = SectionOf(layout, block, kVideoLossSection);
    dvrproto::WriteLe32(s, 12, 0x20);       // channel 1: above 15, but bit 4 is clear
    dvrproto::WriteLe32(s, 12 + 20, 0x12);  // channel 2: alarm 2 and the beep
  });
  // The Event page loads the block and holds the video-loss action page that is checked here.
  QV_cSett_Event host88;
  host88.resize(580, 430);
  host88.show();
  host88.SortData(info.get());
  QV_cSett_Event_00* page = host88.VideoLossPage();
  // Channel 1's word 0x20 has neither the beep nor an alarm set, so the list shows entry 0.
  EXPECT_FALSE(page->ActionBox(0, QV_cSett_Event_00::kBeep)->isChecked());
  EXPECT_EQ(page->AlarmList(0)->currentIndex(), 0);
  EXPECT_TRUE(page->ActionBox(1, QV_cSett_Event_00::kBeep)->isChecked());
  EXPECT_EQ(page->AlarmList(1)->currentIndex(), 2);
  // On a 4-channel block, the rows from 4 to 15 have their alarm list hidden and their mail box
  // disabled.
  for (int row = 4; row < 16; ++row) {
    EXPECT_FALSE(page->AlarmList(row)->isVisible());
    EXPECT_FALSE(page->ActionBox(row, QV_cSett_Event_00::kMail)->isEnabled());
  }

  Click(page->ActionBox(3, QV_cSett_Event_00::kPopup));
  EXPECT_TRUE(page->ApplyButton()->isEnabled());
  // The second click on row 3's popup undoes the first, so any change left over comes from how row
  // 0 was loaded.
  Click(page->ActionBox(3, QV_cSett_Event_00::kPopup));
  EXPECT_TRUE(page->ApplyButton()->isEnabled()) << "channel 1's stray bit 5 is cleared by the page";
  Click(page->ApplyButton());
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].opcode, 112);
  // Row 0 goes out as 0, without the stray bit, while row 1 keeps 0x12 as it was stored.
  EXPECT_EQ(dvrproto::ReadLeI32(host.sent[0].bytes, 12), 0);
  EXPECT_EQ(dvrproto::ReadLeI32(host.sent[0].bytes, 32), 0x12);
}

// ---- an upload that does not go out ---------------------------------------------------

// The setting window answers 0 when a section could not be sent (and has
// told the operator): the change is still to be uploaded, so "Apply" stays.
TEST(SettingPages, ApplyStaysEnabledWhenTheUploadDoesNotGoOut) {
  PageHost host;
  // Still records each section, but answers 0 as the setting window does when a section could not
  // be sent.
  host.main.Answer(UM_SEND_DVR_SECTION, [&host](WPARAM w, LPARAM l) -> LRESULT {
    const auto* bytes = FromParam<const std::uint8_t>(w);
    const auto* desc = FromParam<const QV_sDvrSection>(l);
    host.sent.push_back({desc->opcode, SectionCopy(bytes, bytes + desc->size)});
    return 0;
  });
  auto info = MakeDvrInfo(4, false);

  QV_cSett_Record record;
  record.show();
  record.SortData(info.get());
  // Makes one change on each page, so that every page has its Apply enabled before the loop below.
  PickEntry(record.GridList(1, 1), 4);

  QV_cSett_Setup setup;
  setup.show();
  setup.SortData(info.get());
  PickEntry(setup.AlarmType(3), 0);

  QV_cSett_Network network;
  network.show();
  network.SetDvrInfo(info.get());
  Click(network.MailCheck());

  QV_cSett_Event action;
  action.show();
  action.SortData(info.get());
  Click(action.VideoLossPage()->ActionBox(0, QV_cSett_Event_00::kPopup));

  const struct {
    const char* page;
    SettingPage* widget;
    std::vector<int> tried;  // Setup sends its outputs only after its sensors went out
  } cases[] = {
      {"Record", &record, {109}},
      {"Setup", &setup, {104}},
      {"Network", &network, {114}},
      {"Action", action.VideoLossPage(), {112}},
  };
  // Each page is applied in turn, with the record cleared first, so only that page's send attempts
  // are compared.
  for (const auto& c : cases) {
    host.sent.clear();
    ASSERT_TRUE(c.widget->ApplyButton()->isEnabled()) << c.page;
    Click(c.widget->ApplyButton());
    std::vector<int> tried;
    for (const SentSection& s : host.sent) tried.push_back(s.opcode);
    // Setup stops after its sensor section (104) fails, so its alarm outputs (105) are never
    // tried.
    EXPECT_EQ(tried, c.tried) << c.page;
    // A failed send leaves the change waiting, so Apply stays enabled.
    EXPECT_TRUE(c.widget->ApplyButton()->isEnabled()) << c.page;
  }
}

// ---- the older page host --------------------------------------------------------------

TEST(SettingManager, TabsShowTheirPagesAndASectionCodeLetsThePageGo) {
  PageHost host;
  auto info = MakeDvrInfo(4, false);
  QV_cSett_Manager manager;
  manager.resize(620, 475);
  manager.show();
  manager.SortData(info.get());
  EXPECT_EQ(manager.NetworkPage()->ServerEdit()->text(), "192.168.0.10");
  // Clicks the centre of tab 1 to bring up the network page.
  QTest::mouseClick(manager.Tabs()->tabBar(), Qt::LeftButton, {}, manager.Tabs()->tabBar()->tabRect(1).center());
  EXPECT_TRUE(manager.NetworkPage()->isVisible());
  EXPECT_FALSE(manager.EventPage()->isVisible());

  // After SortData is given the section code, the page holds no configuration, so the change made
  // next leaves Apply disabled.
  manager.SortData(kNetworkSection);
  Click(manager.NetworkPage()->MailCheck());
  EXPECT_FALSE(manager.NetworkPage()->ApplyButton()->isEnabled()) << "no configuration held: nothing to upload";
}
