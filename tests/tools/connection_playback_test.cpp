// Playback on the search connection against the DVR simulator: a playback
// asked for before the search connection is up, the sweep over the enabled
// channels second by second, and closing while a block is being delivered.
#include <gtest/gtest.h>

#include <ctime>

#include "connection_fixture.h"
#include "dvr_replies.h"
#include "dvr_simulator.h"
#include "qv_messages.h"

using namespace std::chrono_literals;
using dvrsim::ConnectionKind;

namespace {

std::filesystem::path Stream() { return std::filesystem::path(KARV_SOURCE_DIR) / "tests/data/cif_ntsc.264"; }

dvrsim::SimConfig Config(int rateCode, int playbackSeconds) {
  dvrsim::SimConfig config;
  config.userId = "admin";
  config.password = "1234";
  for (int ch = 0; ch < 4; ++ch)
    config.channel.push_back(
        {.stream = Stream(), .rateCode = rateCode, .resolution = 1 + ch, .playbackSeconds = playbackSeconds});
  return config;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// A site with its report connection up and a playback of channels 0 and 2
// chosen for 2024-03-05 10:30, asked for before the search connection exists.
void StartPendingPlayback(QV_cUserInfo& site) {
  site.Connect(0);
  ASSERT_TRUE(PumpUntil([&] { return site.GetStatus() == 2 && site.m_nPending == -1; }));
  site.Set264_Search_Apply_ch(0b0101);
  site.m_stPlayTime = {2024, 3, 5, 0, 0, 0, 0};
  site.m_nStartHour = 10;
  site.m_nStartMinute = 30;
  site.StartPlayBack();
  site.Connect(2);
}

TEST(ConnectionPlaybackTest, SweepOverChannelsZeroAndTwo) {
  dvrsim::DvrSimulator dvr(Config(1, 2));  // 15 frames per block, two seconds of recordings
  dvr.Start();
  BusRecorder bus;
  MainWindowProbe mainWnd;
  auto site = MakeSite(dvr.Port());
  StartPendingPlayback(*site);

  const std::string start = "pback -S -m 5 -t " + std::to_string(LocalTime(2024, 3, 5, 10, 30)) + "\n";
  ASSERT_TRUE(PumpUntilLine(dvr, ConnectionKind::Search, "pback -n\n"));
  ASSERT_TRUE(PumpUntil([&] { return bus.Count(UM_PLAYBACK_CHANNEL_DONE) == 2; }));
  const std::vector<std::string> expected = {
      "login admin 1234 \n", start,  // log-in first, then the start
      "pback -s 0 0 30\n", "pback -s 2 0 30\n", "pback -n\n",  // second 0
      "pback -s 0 0 30\n", "pback -s 2 0 30\n", "pback -n\n",  // second 1
      "pback -s 0 0 30\n",                                     // second 2: channel 0 has ended
      "pback -s 2 0 30\n", "pback -s 2 0 30\n"};               // so has channel 2
  // The simulator may log the last request a moment after it went out.
  PumpUntil([&] { return dvr.ReceivedLines(ConnectionKind::Search).size() >= expected.size(); });
  EXPECT_EQ(dvr.ReceivedLines(ConnectionKind::Search), expected);

  EXPECT_EQ(bus.statuses, (std::vector<int>{1, 2, 12}));
  EXPECT_EQ(mainWnd.messages, (std::vector<UINT>{UM_PLAYBACK_DATA_STARTED}));
  EXPECT_EQ(site->m_bSearch[0], 0);  // switched off when their data ended
  EXPECT_EQ(site->m_bSearch[2], 0);
  for (int ch : {0, 2}) {
    const auto frames = bus.Playback(ch)->Frames();
    ASSERT_EQ(frames.size(), 30u) << ch;  // two blocks of 15
    EXPECT_EQ(frames[0].resolution, 1 + ch);
    EXPECT_EQ(frames[0].rateCode, 1);
    EXPECT_EQ(frames[0].pal, 0);
    EXPECT_EQ(frames[0].channelInData, ch);
    EXPECT_TRUE(frames[0].startsWithStartCode);
    // Each second's block carries its recorded second, counted from the start.
    EXPECT_EQ(frames[0].recorded, LocalTime(2024, 3, 5, 10, 30)) << ch;
    EXPECT_EQ(frames[14].recorded, LocalTime(2024, 3, 5, 10, 30)) << ch;
    EXPECT_EQ(frames[15].recorded, LocalTime(2024, 3, 5, 10, 30) + 1) << ch;
    EXPECT_EQ(frames[29].recorded, LocalTime(2024, 3, 5, 10, 30) + 1) << ch;
  }
  EXPECT_EQ(bus.Playback(1), nullptr);
  site->DisConnect(0);
  EXPECT_EQ(bus.Count(UM_PLAYBACK_STOPPED), 1);
}

// Played again at once after a stop: the answer to a request of the playback
// that stopped, still on its way, neither switches a channel of the new one
// off nor starts a second sweep; the stop brought back the ended channels.
TEST(ConnectionPlaybackTest, ALateAnswerOfAStoppedPlaybackIsNotTheNextOnes) {
  dvrsim::DvrSimulator dvr(Config(1, 1));  // one second of recordings
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  int done = 0;
  bus.onMessage = [&](UINT msg, WPARAM, LPARAM) {
    // Channel 2 has ended once; its block is asked for again (the sweep
    // wraps round to it) and that answer is on its way.
    if (msg != UM_PLAYBACK_CHANNEL_DONE || ++done != 2) return;
    EXPECT_EQ(site->GetVideoChCount(QV_cUserInfo::kPlaybackSel), 0);
    site->StopPlayBack();
    EXPECT_EQ(site->GetVideoCh(QV_cUserInfo::kPlaybackSel), 0b0101) << "the chosen channels are back";
    site->StartPlayBack();
  };
  StartPendingPlayback(*site);
  const auto afterSecondStart = [&] {
    auto lines = dvr.ReceivedLines(ConnectionKind::Search);
    std::erase(lines, std::string("-------\n"));  // keep-alive lines
    const auto start =
        std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l.starts_with("pback -S"); });
    return std::vector<std::string>(start.base(), lines.end());
  };
  ASSERT_TRUE(PumpUntil([&] { return done >= 2 && afterSecondStart().size() >= 3; }));
  PumpUntil([&] { return done >= 4; });  // the new playback's channels end in their turn
  const std::vector<std::string> second0 = {"pback -s 0 0 30\n", "pback -s 2 0 30\n", "pback -n\n"};
  const auto lines = afterSecondStart();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), second0) << "one sweep, both channels";
  site->DisConnect(0);
}

// Played again at once while the stopped playback's "pback -n" is still
// unanswered: its channel table comes first and is taken as the new
// playback's, then the new playback's own. The blocks are asked for once:
// one sweep, not two that would ask for every second twice.
TEST(ConnectionPlaybackTest, ATableForAStoppedPlaybackStartsNoSecondSweep) {
  std::vector<std::uint8_t> table = ReplyHeader(0, 64, 100);
  for (int ch = 0; ch < 4; ++ch) {
    std::uint8_t entry[16] = {};
    entry[14] = 1;  // rate code
    entry[15] = 1;  // resolution
    table.insert(table.end(), entry, entry + 16);
  }
  std::vector<std::uint8_t> block = ReplyHeader(0, 16, 101);  // channel 0, no whole frame
  block.resize(block.size() + 16, 0);
  const auto nextLine = [](RawDvr::Peer& peer) {
    std::string line;
    for (int tries = 0; tries < 12 && line.empty(); ++tries) line = peer.ReadLine();  // 5 s each
    return line;
  };
  std::atomic<bool> nextAsked{false};
  std::vector<std::string> lines;  // after the second start; read once the script is done
  RawDvr dvr([&](RawDvr::Peer& peer) {
    // The first playback's start was the connection's first line.
    peer.Send(table);
    if (nextLine(peer) != "pback -s 0 0 30") return;
    peer.Send(block);
    if (nextLine(peer) != "pback -n") return;
    nextAsked = true;  // the test stops and plays again now
    if (!nextLine(peer).starts_with("pback -S")) return;
    peer.Send(table);  // the answer to "pback -n"
    peer.Send(table);  // the answer to the new "pback -S"
    lines.push_back(nextLine(peer));
    peer.Send(block);
    lines.push_back(nextLine(peer));
  });
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  site->Set264_Search_Apply_ch(0b0001);
  site->m_stPlayTime = {2024, 3, 5, 0, 0, 0, 0};
  site->m_nStartHour = 10;
  site->m_nStartMinute = 30;
  site->StartPlayBack();  // waits for the search connection's log-in
  site->Connect(2);
  ASSERT_TRUE(PumpUntil([&] { return nextAsked.load(); }));
  site->StopPlayBack();
  site->StartPlayBack();
  ASSERT_TRUE(PumpUntil([&] { return dvr.Done(); }));
  EXPECT_EQ(lines, (std::vector<std::string>{"pback -s 0 0 30", "pback -n"}));
  site->DisConnect(0);
}

TEST(ConnectionPlaybackTest, NextSecondIsAskedForEvenWithoutAWindowToAsk) {
  dvrsim::DvrSimulator dvr(Config(3, 5));
  dvr.Start();
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  bus.onMessage = [&](UINT msg, WPARAM wParam, LPARAM) {
    // The highest channel's window goes as soon as it is made.
    if (msg == UM_ADD_DVR_WINDOWS && wParam >= 128) site->Set264_Search(nullptr, 1);
  };
  StartPendingPlayback(*site);
  ASSERT_TRUE(PumpUntil([&] {
    const auto lines = dvr.ReceivedLines(ConnectionKind::Search);
    return std::count(lines.begin(), lines.end(), "pback -n\n") >= 2;
  }));
  EXPECT_GT(bus.Playback(0)->Count(), 0);
  site->DisConnect(0);
}

// A reply the search connection waits for that has not come whole by its
// deadline from the request, stalled or trickled one byte at a time, ends
// the search connection: a playback in the playback-failed path, a query as
// "Connection Error". The rest of the site stays up, and the next request
// opens a new search connection that works.
TEST(ConnectionPlaybackTest, AnOverdueSearchReplyEndsTheSearchConnectionAndTheNextRequestWorks) {
  struct Case {
    const char* what;
    dvrsim::FaultMode fault;
    bool playback;  // else a query
  };
  const Case cases[] = {
      {"stalled query", dvrsim::FaultMode::Stall, false},
      {"trickled query", dvrsim::FaultMode::Trickle, false},
      {"stalled playback start", dvrsim::FaultMode::Stall, true},
      {"trickled playback start", dvrsim::FaultMode::Trickle, true},
  };
  constexpr auto kDeadline = 2s;  // a trickled reply would take 16 s or more
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dvrsim::DvrSimulator dvr(Config(1, 2));
    dvr.Start();
    BusRecorder bus;
    MainWindowProbe mainWnd;
    auto site = MakeSite(dvr.Port());
    site->Connect(0);
    ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2 && site->m_nPending == -1; }));
    {
      std::lock_guard lock(site->m_cs);
      site->m_strCommand = "search -c -1 2024 3 5\n";
    }
    site->Set264_Search_Apply_ch(0b0101);
    site->m_stPlayTime = {2024, 3, 5, 0, 0, 0, 0};
    site->m_nStartHour = 10;
    site->m_nStartMinute = 30;
    site->SetReplyTimeout(kDeadline);
    site->Connect(2);
    ASSERT_TRUE(PumpUntil([&] { return bus.Count(UM_SEARCH_REPLY) == 1; })) << "the first query is answered";

    dvr.SetFault({.mode = c.fault, .target = ConnectionKind::Search, .trickleGap = 100ms});
    bus.statuses.clear();
    bus.texts.clear();
    const auto asked = std::chrono::steady_clock::now();
    if (c.playback) {
      site->StartPlayBack();
    } else {
      site->SendData(2);
    }
    ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 2; }, 30s)) << "the search connection is closed";
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_GE(took, kDeadline);
    EXPECT_LT(took, kDeadline + 8s) << "the deadline runs from the request, however the reply trickles in";
    EXPECT_EQ(bus.statuses, std::vector<int>{2});
    EXPECT_TRUE(PumpUntil([&] { return dvr.OpenConnections() == 1; })) << "only the report connection is left";
    if (c.playback) {
      ASSERT_TRUE(PumpUntil([&] { return !mainWnd.messages.empty(); }));
      EXPECT_EQ(mainWnd.messages, std::vector<UINT>{UM_PLAYBACK_FAILED});
      EXPECT_EQ(site->m_bPlayBack, 0);
      EXPECT_TRUE(bus.texts.empty()) << "the search page tells the failure, and no stop";
    } else {
      EXPECT_EQ(bus.texts, std::vector<QString>{"Connection Error"});
      EXPECT_TRUE(mainWnd.messages.empty());
    }
    EXPECT_GE(bus.Count(UM_BUSY_END), 1);

    // The next request opens a new search connection (the closed one took
    // the chosen time with it: it is chosen again).
    dvr.SetFault({});
    if (c.playback) {
      site->m_nStartHour = 10;
      site->m_nStartMinute = 30;
      site->StartPlayBack();
    }
    site->Connect(2);
    if (c.playback) {
      EXPECT_TRUE(PumpUntil([&] {
        return std::count(mainWnd.messages.begin(), mainWnd.messages.end(), UM_PLAYBACK_DATA_STARTED) == 1;
      }));
    } else {
      EXPECT_TRUE(PumpUntil([&] { return bus.Count(UM_SEARCH_REPLY) == 2; }));
    }
    EXPECT_EQ(site->GetStatus(), 12);
    site->DisConnect(0);
  }
}

// A DVR that stopped reading on the search connection while lines kept
// coming: the line it cannot take whole ends the search connection, and the
// operator is told as for a reply that never came (a query with "Connection
// Error", a playback in the playback-failed path). A line sent after it goes
// nowhere: when the DVR reads again it finds whole lines, then the end,
// never two commands glued into one.
TEST(ConnectionPlaybackTest, ALineTheDvrCannotTakeWholeEndsTheSearchAndIsTold) {
  const std::string query = "search -c -1 2024 3 5";
  const std::string next = "pback -n";
  for (const bool playback : {false, true}) {
    SCOPED_TRACE(playback ? "playback" : "query");
    std::atomic<bool> readAgain{false};
    std::vector<std::string> lines;  // read once the script is done
    RawDvr dvr([&](RawDvr::Peer& peer) {
      // The connection's first line was the query, or the playback's start.
      const auto until = std::chrono::steady_clock::now() + 60s;
      while (!readAgain && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
      for (std::string line; !(line = peer.ReadLine()).empty();) lines.push_back(line);
    }, 4096);
    BusRecorder bus;
    MainWindowProbe mainWnd;
    auto site = MakeSite(dvr.Port());
    site->SetReplyTimeout(60s);  // the filling ends by the cut, not by a deadline
    // A player asks for the next second. Long lines fill the socket in a
    // few thousand sends: a loaded machine still does that well within the
    // time the kernel gives data the DVR leaves unacknowledged.
    const std::string filler = (playback ? next : query) + std::string(1000, ' ');
    if (playback) {
      site->Set264_Search_Apply_ch(0b0001);
      site->m_stPlayTime = {2024, 3, 5, 0, 0, 0, 0};
      site->m_nStartHour = 10;
      site->m_nStartMinute = 30;
      site->StartPlayBack();  // waits for the search connection's log-in
    } else {
      std::lock_guard lock(site->m_cs);
      site->m_strCommand = QString::fromStdString(query + "\n");
    }
    site->Connect(2);
    ASSERT_TRUE(PumpUntil([&] { return site->GetStatus() == 10 && (!playback || site->m_bPlayBack); }));
    {
      const HangWatchdog watchdog("sends to a DVR that stopped reading", 60s);
      int sent = 0;
      while (site->SendData(2, QString::fromStdString(filler + "\n"))) ASSERT_LT(++sent, 10'000'000);
      EXPECT_FALSE(site->SendData(2, QString::fromStdString((playback ? query : next) + "\n")));
    }
    readAgain = true;
    if (playback) {
      EXPECT_TRUE(PumpUntil([&] {
        return std::count(mainWnd.messages.begin(), mainWnd.messages.end(), UM_PLAYBACK_FAILED) == 1;
      }));
    } else {
      EXPECT_TRUE(PumpUntil([&] { return std::count(bus.texts.begin(), bus.texts.end(), "Connection Error") == 1; }));
    }
    EXPECT_FALSE(site->HoldsConnection(2)) << "the search connection is given up";
    EXPECT_TRUE(PumpUntil([&] { return dvr.Done(); })) << "the DVR read to the connection's end";
    EXPECT_GT(lines.size(), 10u);
    // Whole lines only: the fillers, and a playback's own start.
    for (const std::string& line : lines)
      if (line.rfind("pback -S ", 0) != 0) ASSERT_EQ(line, filler);
  }
}

// The DVR sends a reply nobody asked for (a channel table while only a query
// is owed) and never answers the query: the stray reply answers nothing, so
// the query is still overdue at its deadline from the request.
TEST(ConnectionPlaybackTest, AReplyNobodyAskedForLeavesTheOwedRequestItsDeadline) {
  std::vector<std::uint8_t> table = ReplyHeader(0, 64, dvrproto::kCodeChannelTable);
  table.resize(table.size() + 64, 1);
  RawDvr dvr([&](RawDvr::Peer& peer) {
    peer.Send(table);  // after the query, the connection's first line
    peer.WaitClosed(30s);
  });
  BusRecorder bus;
  auto site = MakeSite(dvr.Port());
  {
    std::lock_guard lock(site->m_cs);
    site->m_strCommand = "search -c -1 2024 3 5\n";
  }
  constexpr auto kDeadline = 2s;
  site->SetReplyTimeout(kDeadline);
  const auto asked = std::chrono::steady_clock::now();
  site->Connect(2);
  ASSERT_TRUE(PumpUntil([&] { return bus.Count(UM_SEARCH_REPLY) == 1; })) << "the stray reply came";
  ASSERT_TRUE(PumpUntil([&] { return std::count(bus.texts.begin(), bus.texts.end(), "Connection Error") == 1; }, 30s));
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_GE(took, kDeadline);
  EXPECT_LT(took, kDeadline + 8s);
  EXPECT_TRUE(PumpUntil([&] { return dvr.Done(); }));
}

TEST(ConnectionPlaybackTest, ClosingDuringABlockReturnsPromptly) {
  dvrsim::DvrSimulator dvr(Config(0, 60));  // 30 frames per block
  dvr.Start();
  BusRecorder bus;
  bus.onMessage = [&](UINT msg, WPARAM wParam, LPARAM) {
    if (msg != UM_ADD_DVR_WINDOWS || wParam < 128) return;
    for (int ch : {0, 2}) bus.Playback(ch)->pushMillis = 100;  // a whole block would take 3 s
  };
  auto site = MakeSite(dvr.Port());
  StartPendingPlayback(*site);
  ASSERT_TRUE(PumpUntil([&] { return bus.Playback(0) && bus.Playback(0)->Count() >= 1; }));

  {
    const HangWatchdog watchdog("DisConnect(2) during a block");
    site->DisConnect(2);
  }
  EXPECT_LT(bus.Playback(0)->Count(), 30);
  EXPECT_EQ(bus.statuses.back(), 2);
  EXPECT_EQ(site->m_bPlayBack, 0);
  EXPECT_TRUE(PumpUntilLine(dvr, ConnectionKind::Search, "pback -T\n"));
  site->DisConnect(0);
}

}  // namespace
