// The waits under a DVR connection: a name lookup apart from the window that
// answers nothing once given up (the lookup itself is left behind), an
// exact read that takes what has come by its deadline, sends that never wait
// and cut the connection rather than leave part of a line, and a close that
// never waits for its worker and whose late end touches only that worker.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hang_watchdog.h"
#include "hanging_resolver.h"
#include "pump.h"
#include "site_connection.h"
#include "site_socket.h"

namespace {

using namespace std::chrono_literals;
using sitesocket::Clock;

// A name is looked up apart from the window: the answer comes as the name
// server gives it, on the user-interface thread; a lookup given up (its
// connection closed) answers nothing, then or later. Its deadline is the
// background job's (background_job_test).
TEST(SiteConnectionTest, ANameLookupAnswersAsTheNameServerDoesUnlessGivenUp) {
  struct Case {
    const char* what;
    std::optional<in_addr_t> answer;
    bool givenUp;  // while the name server does not answer
    std::vector<std::optional<in_addr_t>> told;
  };
  const Case cases[] = {
      {"resolved", 0x0401A8C0, false, {0x0401A8C0}},
      {"not resolved", std::nullopt, false, {std::nullopt}},
      {"given up", 0x0401A8C0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HangingResolver resolver;
    BackgroundJob job;
    std::vector<std::optional<in_addr_t>> told;
    ASSERT_TRUE(sitesocket::LookUp(job, "dvr.example", [&](std::optional<in_addr_t> addr) { told.push_back(addr); }));
    ASSERT_TRUE(resolver.WaitForLookups(1));
    if (c.givenUp) job.Drop();
    resolver.Answer(c.answer);
    ASSERT_TRUE(PumpUntil([&] { return !job.IsRunning(); }));
    PumpUntil([] { return false; }, 100ms);  // an answer posted last
    EXPECT_EQ(told, c.told);
  }
}

TEST(SiteConnectionTest, AReadPastItsDeadlineTakesWhatHasCome) {
  struct Case {
    const char* what;
    std::size_t sent;  // of the 8 bytes read
    bool whole;
  };
  const Case cases[] = {{"all there", 8, true}, {"half there", 4, false}, {"nothing there", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::array<std::uint8_t, 8> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(::send(pair[1], bytes.data(), c.sent, 0), ssize_t(c.sent));
    // A reader that comes late, as a starved thread does: the bytes came in time.
    std::array<std::uint8_t, 8> got{};
    const auto start = Clock::now();
    EXPECT_EQ(sitesocket::RecvExact(pair[0], got.data(), got.size(), start - 1ms), c.whole);
    EXPECT_LT(Clock::now() - start, 2s) << "nothing is waited for past the deadline";
    if (c.whole) {
      EXPECT_EQ(got, bytes);
    }
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

// The user-interface thread sends command lines itself, and the keep-alive's
// workers, which it joins, send too: a DVR that stopped reading until its
// window is full must hold none of them. The line counts as not sent.
TEST(SiteConnectionTest, ASendToADvrThatStoppedReadingNeverWaits) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  SiteConnection conn;
  conn.Adopt(pair[0]);
  const std::string line = "-------\n";
  const HangWatchdog watchdog("a send to a DVR that stopped reading", 30s);
  int lines = 0;  // what the peer's window takes before it is full
  while (conn.Send(line)) ASSERT_LT(++lines, 10'000'000);
  const auto start = Clock::now();
  EXPECT_FALSE(conn.Send(line));
  EXPECT_LT(Clock::now() - start, 1s) << "the send waited for the DVR";
  ::close(pair[1]);
}

// Over loopback, a DVR that stopped reading: the line its window cannot take
// whole may go out in part, so it cuts the connection. The worker's read
// ends, nothing goes out after the cut, and when the DVR reads again it finds
// whole lines, at most the start of one, and the connection's end: never a
// later line glued to that start as one command.
TEST(SiteConnectionTest, ALineTheSocketCannotTakeWholeCutsTheConnection) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;  // windows of a few lines' worth, so they fill at once
  ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);  // the DVR's side takes it on
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length), 0);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const int dvr = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(dvr, 0);

  SiteConnection conn;
  std::atomic<bool> readEnded{false};
  conn.Start([&] {
    conn.Adopt(client);
    char byte;
    while (::recv(conn.Fd(), &byte, 1, 0) > 0) {
    }
    readEnded = true;
  });
  const std::string query = "search -c -1 2024 3 5\n";
  {
    const HangWatchdog watchdog("sends to a DVR that stopped reading", 30s);
    while (!conn.IsOpen()) std::this_thread::sleep_for(1ms);
    std::size_t whole = 0;
    while (conn.Send(query)) ASSERT_LT(++whole, 10'000'000u);
    EXPECT_TRUE(conn.WasCut());
    EXPECT_FALSE(conn.Send("pback -n\n")) << "nothing goes out after the cut";
    while (!readEnded) std::this_thread::sleep_for(1ms);

    std::string got;  // the DVR reads again, to the connection's end
    char buffer[4096];
    for (ssize_t n; (n = ::recv(dvr, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, std::size_t(n));
    EXPECT_GE(got.size(), whole * query.size());
    EXPECT_LT(got.size(), (whole + 1) * query.size()) << "at most the start of the cut line";
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], query[i % query.size()]) << "byte " << i << " of " << got.size();
    }
  }
  conn.Close();
  ::close(dvr);
  ::close(listener);
}

// A worker the machine keeps from a processor, or one held up in a call it
// makes, ends late after its connection is closed: the user-interface thread
// never waits for it. The socket is closed, and a new start made, once the
// worker has ended, which it reports by a posted call; a close drops a start
// still waiting.
TEST(SiteConnectionTest, AWorkerThatEndsLateIsNeverWaitedFor) {
  struct Case {
    const char* what;
    bool startAgain;  // while the first worker is stuck
    bool closeAfterStart;
  };
  const Case cases[] = {
      {"closed", false, false}, {"started again", true, false}, {"started again, then closed", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    SiteConnection conn;
    std::atomic<bool> adopted{false}, release{false}, firstEnded{false}, secondRan{false}, secondAfterFirst{false};
    conn.Start([&] {
      conn.Adopt(pair[0]);
      adopted = true;
      while (!release) std::this_thread::sleep_for(1ms);  // stuck: it does not look at the socket
      firstEnded = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return adopted.load(); }));
    // With the fault, the calls below would wait until this lets the worker go.
    std::thread releaser([&] {
      const auto until = Clock::now() + 10s;
      while (!release && Clock::now() < until) std::this_thread::sleep_for(10ms);
      release = true;
    });
    conn.Close();
    if (c.startAgain) conn.Start([&] {
      secondAfterFirst = firstEnded.load();
      secondRan = true;
    });
    if (c.closeAfterStart) conn.Close();
    const bool waited = release.exchange(true);
    releaser.join();
    EXPECT_FALSE(waited) << "the user-interface thread waited for the worker";
    char byte;
    EXPECT_EQ(::recv(pair[1], &byte, 1, 0), 0) << "the socket is shut down at once";

    ASSERT_TRUE(PumpUntil([&] { return !conn.IsWorkerRunning() && (!c.startAgain || c.closeAfterStart || secondRan); }));
    PumpUntil([] { return false; }, 100ms);  // the end's report, and a start it let through
    if (c.startAgain && !c.closeAfterStart) {
      EXPECT_TRUE(secondRan);
      EXPECT_TRUE(secondAfterFirst) << "the new worker started before the old one ended";
      EXPECT_FALSE(conn.IsClosing());
    } else {
      EXPECT_FALSE(secondRan);
      EXPECT_FALSE(conn.IsOpen()) << "closed once the worker ended";
    }
    ::close(pair[1]);
  }
}

// A close put off while one worker ends, then a start once it has ended but
// before its end's report runs: the late report must leave the new worker
// alone. It may be blocked on the network, and in the program its first
// broadcast would wait for this thread.
TEST(SiteConnectionTest, TheEndReportOfOneWorkerNeverTouchesTheNext) {
  SiteConnection conn;
  std::atomic<bool> releaseFirst{false}, releaseSecond{false};
  conn.Start([&] {
    while (!releaseFirst) std::this_thread::sleep_for(1ms);
  });
  conn.Close();  // put off: the worker still runs
  releaseFirst = true;
  while (conn.IsWorkerRunning()) std::this_thread::sleep_for(1ms);  // no events run meanwhile

  conn.Start([&] {
    while (!releaseSecond) std::this_thread::sleep_for(1ms);
  });
  EXPECT_TRUE(conn.IsWorkerRunning());
  std::atomic<bool> checked{false};
  std::thread releaser([&] {
    const auto until = Clock::now() + 10s;
    while (!checked && Clock::now() < until) std::this_thread::sleep_for(10ms);
    releaseSecond = true;
  });
  PumpUntil([] { return false; }, 200ms);  // the first worker's report runs
  const bool waitedForIt = releaseSecond;
  EXPECT_TRUE(conn.IsWorkerRunning());
  EXPECT_FALSE(conn.IsClosing()) << "the first worker's put-off close reached the second";
  checked = true;
  releaser.join();
  EXPECT_FALSE(waitedForIt) << "the first worker's report waited for the new worker";
  conn.Close();
}

}  // namespace
