// The data facade: lookups and the main window's queries, playback started
// from an event, the tree and map menu commands by the operator's rights,
// the duplicate-name and DVR log-in rules of edits, and its first place on
// the bus.
#include <ctime>

#include "panel_fixture.h"
#include "pump.h"

namespace {

class UpdateDataTest : public PanelTest {
 protected:
  // Location, North {Gate, Yard}, South {Dock}.
  QV_cUpdateData& OpenBook() {
    AddGroup("North");
    AddGroup("South");
    AddDvr({.group = "North", .name = "Gate", .key = "k-gate"});
    AddDvr({.group = "North", .name = "Yard", .key = "k-yard"});
    AddDvr({.group = "South", .name = "Dock", .key = "k-dock"});
    return OpenFacade();
  }
};

TEST_F(UpdateDataTest, LookupsAndTheMainWindowsQueries) {
  QV_cUpdateData& data = OpenBook();
  LogOnAs(3);
  EXPECT_EQ(data.GetUserCount(), 0) << "nobody logged on sees no DVRs";
  LogOnAs(2);
  EXPECT_EQ(data.GetUserCount(), 3);
  EXPECT_EQ(data.GetGroupCount(), 3);
  EXPECT_EQ(data.GetGroupCount(1), 2);
  QV_cUserInfo* yard = data.GetInfo(1, 1);
  ASSERT_TRUE(yard);
  EXPECT_EQ(yard->m_strName, "Yard");
  EXPECT_EQ(data.GetInfo("K-YARD"), yard) << "codes compare without case";
  EXPECT_EQ(data.GetInfo(yard->GetID()), yard);
  EXPECT_EQ(data.GetInfo(1, 2), nullptr);
  EXPECT_EQ(data.GetInfo(-1, 0), nullptr);

  yard->m_nStatus = 4;
  const QString north = "NORTH";
  const int pair[2] = {1, 1};
  EXPECT_EQ(data.GetGroupCount(AsWParam(&north), 1), 1) << "online DVRs of the group named, case ignored";
  EXPECT_EQ(data.GetGroupCount(AsWParam(&north), 2), 0);
  EXPECT_EQ(data.GetInfoCount(0, AsLParam(pair)), 4);
  EXPECT_EQ(data.GetInfoStatus(1, 1), 4);
  EXPECT_EQ(data.GetShowMenu("k-yard"), 1);
  EXPECT_EQ(data.GetShowMenu("K-YARD"), 0) << "exact code";
  EXPECT_EQ(data.GetShowMenu("k-gate"), 0) << "not connected";
  EXPECT_EQ(data.GetRealDvr(yard->GetID() + 128), 1);
  yard->m_nStatus = 0;
}

// Event times as the event log and the alarm strip write them; a DVR whose
// search connection is up (status 12) only takes the time and channels.
TEST_F(UpdateDataTest, PlaySearchReadsOnlyWellFormedEventTimes) {
  QV_cUpdateData& data = OpenBook();
  BusProbe bus;
  QV_cUserInfo* dock = data.GetInfo("k-dock");
  struct Case {
    const char* time;
    bool plays;
    int hour = 0, minute = 0, day = 0, month = 0, year = 0;
  } cases[] = {
      {"14:25:59 03.11.2009", true, 14, 25, 3, 11, 2009},
      {"00:00:00 29.02.2012", true, 0, 0, 29, 2, 2012},
      {"14:25:59 03.11.09", false},
      {" 14:25:59 03.11.2009", false},
      {"", false},
      {"1a:25:59 03.11.2009", false},
      {"14-25-59 03.11.2009", false},
      {"24:00:00 03.11.2009", false},
      {"14:60:00 03.11.2009", false},
      {"14:25:59 31.02.2009", false},
      {"14:25:59 03.13.2009", false},
      {"14:25:59 03.11.1969", false},
  };
  for (const Case& c : cases) {
    dock->m_nStatus = 12;
    dock->m_nStartHour = -1;
    dock->Set264_Search_Apply_ch(0);
    bus.Clear();
    data.PlaySearch("k-dock", c.time);
    EXPECT_EQ(bus.Count(UM_BUSY_BEGIN), c.plays ? 1 : 0) << c.time;
    if (!c.plays) {
      EXPECT_EQ(dock->m_nStartHour, -1) << c.time;
      continue;
    }
    EXPECT_EQ(bus.Count(UM_BUSY_END), 1) << "nothing left under way: " << c.time;
    EXPECT_EQ(dock->m_nStartHour, c.hour);
    EXPECT_EQ(dock->m_nStartMinute, c.minute);
    EXPECT_EQ(dock->m_nStartSecond, 0);
    EXPECT_EQ(dock->m_stPlayTime.wDay, c.day);
    EXPECT_EQ(dock->m_stPlayTime.wMonth, c.month);
    EXPECT_EQ(dock->m_stPlayTime.wYear, c.year);
    EXPECT_EQ(dock->GetVideoChCount(QV_cUserInfo::kPlaybackSel), 4) << "every channel";
    EXPECT_EQ(dock->m_bPlayBack, 0) << "the two-argument form starts nothing itself";
  }
  dock->m_nStatus = 0;
  bus.Clear();
  data.PlaySearch("k-dock", "14:25:59 03.11.2009", 1);
  data.PlaySearch("K-DOCK", "14:25:59 03.11.2009", 1);
  EXPECT_EQ(bus.Count(UM_BUSY_BEGIN), 0) << "not connected, or not the exact code";
}

// Without a search connection both forms connect it and leave the playback
// to start once it is logged in: the DVR gets "pback -S" only then.
TEST_F(UpdateDataTest, PlaySearchWithoutSearchConnectionStartsOnceItIsUp) {
  auto dvr = StartDvr();
  AddGroup("North");
  AddDvr({.group = "North", .name = "Gate", .key = "k-gate", .port = dvr->Port()});
  QV_cUpdateData& data = OpenFacade();
  QV_cUserInfo* gate = data.GetInfo("k-gate");
  gate->Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return gate->GetStatus() == 2; }));

  data.PlaySearch("k-gate", "14:25:59 03.11.2009", 0b101);
  EXPECT_EQ(gate->m_bPlayBack, 0) << "nothing started on a connection that is not up";
  std::tm local{};
  local.tm_year = 2009 - 1900;
  local.tm_mon = 10;
  local.tm_mday = 3;
  local.tm_hour = 14;
  local.tm_min = 25;
  local.tm_isdst = -1;
  const std::string start = "pback -S -m 5 -t " + std::to_string(std::mktime(&local)) + "\n";
  ASSERT_TRUE(PumpUntil([&] {
    const auto lines = dvr->ReceivedLines(dvrsim::ConnectionKind::Search);
    return std::find(lines.begin(), lines.end(), start) != lines.end();
  }));
  EXPECT_EQ(gate->GetStatus(), 12);
  EXPECT_EQ(gate->m_bPlayBack, 1);
  gate->DisConnect(0);
}

// UM_TREE_COMMAND as the tree and the map send it, by the rights of who is
// logged on. Effects: a pop-up requested, a group or DVR gone, a connection
// asked for, the DVR marked as closed by the operator. A refusal for want
// of rights is told; a command that does not fit the row does nothing.
// Delete Group names the group counted after the location group.
TEST_F(UpdateDataTest, TreeCommandsFollowTheOperatorsRights) {
  enum Effect { kNothing, kRefused, kPopup, kGroupGone, kDvrGone, kConnects, kClosed };
  struct Case {
    WPARAM command;
    QPoint item;
    int level;
    Effect effect;
  } cases[] = {
      {32789, {0, -1}, 0, kPopup},   {32789, {0, -1}, 2, kRefused}, {32789, {1, 0}, 0, kNothing},
      {32803, {1, -1}, 0, kPopup},   {32803, {1, -1}, 2, kRefused}, {32790, {0, -1}, 0, kGroupGone},
      {32790, {0, -1}, 2, kRefused}, {32818, {1, 0}, 0, kDvrGone},  {32818, {1, 0}, 2, kRefused},
      {32792, {1, 0}, 2, kConnects}, {32792, {1, 0}, 3, kRefused},  {32802, {1, 0}, 0, kConnects},
      {32802, {1, 0}, 3, kRefused},  {32802, {1, -1}, 0, kNothing}, {32795, {1, 0}, 3, kClosed},
      {32801, {1, 0}, 3, kClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " on {" << c.item.x() << "," << c.item.y() << "} level " << c.level);
    TearDown();
    SetUp();
    QV_cUpdateData& data = OpenBook();
    BusProbe bus;
    QV_cUserInfo* gate = data.GetInfo(1, 0);
    LogOnAs(c.level);
    QPoint item = c.item;
    QV_cUserDB::QVMessage(UM_TREE_COMMAND, c.command, AsLParam(&item));
    LogOnAs(0);
    EXPECT_EQ(bus.Count(UM_SHOW_POPUP), c.effect == kPopup ? 1 : 0);
    if (c.effect == kPopup) {
      EXPECT_EQ(bus.Of(UM_SHOW_POPUP)[0].w, c.command == 32789 ? 10u : 20u);
    }
    EXPECT_EQ(data.GetGroupCount(), c.effect == kGroupGone ? 2 : 3);
    EXPECT_EQ(data.GetUserCount(), c.effect == kGroupGone ? 1 : c.effect == kDvrGone ? 2 : 3);
    EXPECT_EQ(Notices().size(), c.effect == kRefused ? 1u : 0u);
    if (c.effect == kGroupGone || c.effect == kDvrGone) continue;
    EXPECT_EQ(bus.texts == std::vector<QString>{"Trying to connect..."}, c.effect == kConnects);
    EXPECT_EQ(gate->m_bLiveClosed, c.effect == kClosed ? 1 : 0);
    PumpUntil([&] { return gate->m_nPending < 0; });
  }
}

TEST_F(UpdateDataTest, GroupRenameRefusesAnotherGroupsNameInAnyCase) {
  QV_cUpdateData& data = OpenBook();
  BusProbe bus;
  struct Case {
    const char* from;
    const char* to;
    bool renamed;
  } cases[] = {
      {"North", "south", false},  {"North", "SOUTH", false}, {"North", "North", false},
      {"North", "NORTH", true},   {"NORTH", "East", true},
  };
  for (const Case& c : cases) {
    bus.Clear();
    notices_.clear();
    const QString from = c.from, to = c.to;
    QV_cUserDB::QVMessage(UM_RENAME_GROUP, AsWParam(&from), AsLParam(&to));
    EXPECT_EQ(data.GetGroupName(1), c.renamed ? to : from) << c.from << " -> " << c.to;
    EXPECT_EQ(bus.Count(UM_DB_CHANGED), c.renamed ? 1 : 0) << c.to;
    EXPECT_EQ(Notices(), c.renamed ? std::vector<QString>{} : std::vector<QString>{"Same group name is already existed."})
        << c.to;
  }
}

// An edit is refused before the DVR is disconnected: a name another DVR has
// (exactly), or a log-in that cannot go into a command line.
TEST_F(UpdateDataTest, DvrEditsAreCheckedBeforeTheDvrIsDisconnected) {
  QV_cUpdateData& data = OpenBook();
  BusProbe bus;
  QV_cUserInfo* gate = data.GetInfo("k-gate");
  struct Case {
    const char* name;
    const char* userId;
    const char* password;
    const char* refusal;  // null: stored
  } cases[] = {
      {"Yard", "admin", "1234", "Same DVR name is already existed."},
      {"Gate", "ad min", "1234", "The DVR user ID and password may not contain spaces or control characters."},
      {"Gate", "admin", "12\t34", "The DVR user ID and password may not contain spaces or control characters."},
      {"Gate", "admin", "1234", nullptr},
      {"yard", "admin", "1234", nullptr},
  };
  for (const Case& c : cases) {
    gate->m_nStatus = 2;
    gate->m_bLiveClosed = 1;
    bus.Clear();
    notices_.clear();
    const QString key = "k-gate";
    const QString fields[7] = {c.name, "127.0.0.1", "9000", c.userId, c.password, "TR630", "1"};
    QV_cUserDB::QVMessage(UM_CHANGE_DVR, AsWParam(&key), AsLParam(fields));
    if (c.refusal) {
      EXPECT_EQ(Notices(), std::vector<QString>{c.refusal}) << c.name;
      EXPECT_EQ(gate->GetStatus(), 2) << "still connected: " << c.name;
      EXPECT_EQ(bus.Count(UM_DB_CHANGED), 0);
      continue;
    }
    EXPECT_TRUE(Notices().empty()) << c.name;
    EXPECT_EQ(gate->GetStatus(), 0) << "disconnected to take the new values";
    EXPECT_EQ(gate->m_strName, c.name);
    EXPECT_EQ(gate->m_nCmdPort, 9000);
    EXPECT_EQ(gate->m_bLiveClosed, 0) << "the reconnection may take it up again";
    EXPECT_EQ(bus.Count(UM_DB_CHANGED), 1);
  }
  notices_.clear();
  const QString create[10] = {"", "North", "Pier", "127.0.0.1", "8000", "admin", "pass word", "1", "TR630", "1"};
  QV_cUserDB::QVMessage(UM_CREATE_DVR, AsWParam(create), 0);
  EXPECT_EQ(data.GetUserCount(), 3);
  EXPECT_EQ(Notices().size(), 1u);
}

// The facade is the first window on the bus: the audio-channel choice has
// set the site's flags before any other window handles the same broadcast.
TEST_F(UpdateDataTest, FirstOnTheBus) {
  QV_cUpdateData& data = OpenBook();
  BusProbe audioWindow;
  QV_cUserInfo* gate = data.GetInfo("k-gate");
  int echoSeen = -1;
  audioWindow.onMessage = [&](UINT msg, WPARAM, LPARAM) {
    if (msg == UM_SELECT_AUDIO) echoSeen = gate->m_bLiveEcho[2];
  };
  QPoint choice(0, 2);
  QV_cUserDB::QVMessage(UM_SELECT_AUDIO, AsWParam(gate), AsLParam(&choice));
  EXPECT_EQ(echoSeen, 1);

  audioWindow.Clear();
  QV_cUserDB::QVMessage(UM_GET_MAP_INFO, 0, -1);
  ASSERT_EQ(audioWindow.Count(UM_MAP_ELEMENTS), 1);
  EXPECT_EQ(audioWindow.Of(UM_MAP_ELEMENTS)[0].w, AsWParam(data.GetUserDB()->GetMapPtr()));
}

}  // namespace
