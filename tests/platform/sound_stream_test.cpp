// The streams the program leaves on the sound server. While the server is
// stalled, a stream the program gives up (sound switched off, or a stream the
// client library gave up on when the server did not answer its request in
// time) may still be made by the server once it runs again, with nobody to
// feed it: the program has it removed then, so only the stream it plays stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "listening_judge.h"
#include "sound_recorder.h"
#include "sound_server_environment.h"
#include "tone_track.h"
#include "sound_stream.h"
#include "wait_for.h"

namespace {

using namespace std::chrono_literals;

auto* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

constexpr char kName[] = "karv-sound";

// The streams named kName on the server, as its own tool lists them; -1
// when the tool does not answer.
int StreamsOnServer() {
  SoundServer& server = *SoundServerEnvironment::Current();
  const CommandResult listing = RunCommand({"pactl", "list", "sink-inputs"}, server.ClientEnvironment());
  if (listing.exitCode != 0) return -1;
  std::istringstream in(listing.output);
  int streams = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(std::string("media.name = \"") + kName + "\"") != std::string::npos) ++streams;
  return streams;
}

bool Silence(std::uint8_t* data, std::size_t size, SoundStream::Clock::time_point) {
  std::fill(data, data + size, 0);
  return true;
}

// The operator switches the sound off and on a few times while the server
// is stalled, longer than the client library waits for an answer (30 s) or
// not. Once the server runs again, the one stream the program plays stays,
// and every stream it gave up is gone from the server.
TEST(SoundStream, StreamsGivenUpWhileTheServerWasStalledAreRemovedOnceItAnswers) {
  for (const auto stall : {5s, 35s}) {
    SCOPED_TRACE(stall.count());
    SoundServer& server = *SoundServerEnvironment::Current();
    SoundStream stream(kName, 8000, 1, 200, Silence);
    stream.Start();
    ASSERT_TRUE(WaitFor([&] { return stream.IsPlaying() && StreamsOnServer() == 1; }));

    server.Pause();
    for (int i = 0; i < 3; ++i) {
      stream.Stop();
      std::this_thread::sleep_for(300ms);
      stream.Start();
      std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(stall);
    server.Resume();
    EXPECT_TRUE(WaitFor([&] { return stream.IsPlaying() && StreamsOnServer() == 1; }, 20000));
    std::this_thread::sleep_for(2s);  // what the server still had to say has come
    EXPECT_EQ(StreamsOnServer(), 1);

    stream.Stop();
    EXPECT_TRUE(WaitFor([&] { return StreamsOnServer() == 0; }, 20000));
  }
}

// Sound waits for a server only while it is wanted and no server takes it:
// the server is killed and started again under a playing stream.
TEST(SoundStream, WaitsForAServerOnlyWhileNoneTakesTheSound) {
  SoundServer& server = *SoundServerEnvironment::Current();
  SoundStream stream(kName, 8000, 1, 200, [](std::uint8_t* data, std::size_t size, SoundStream::Clock::time_point) {
    std::fill(data, data + size, 0);
    return true;
  });
  EXPECT_FALSE(stream.WaitsForServer()) << "not started";
  stream.Start();
  ASSERT_TRUE(WaitFor([&] { return stream.IsConnected(); }));
  EXPECT_FALSE(stream.WaitsForServer());
  server.Kill();
  EXPECT_TRUE(WaitFor([&] { return stream.WaitsForServer(); }));
  std::string error;
  ASSERT_TRUE(server.StartAgain(&error)) << error;
  EXPECT_TRUE(WaitFor([&] { return !stream.WaitsForServer(); }, 20000));
  server.Kill();
  ASSERT_TRUE(WaitFor([&] { return stream.WaitsForServer(); }));
  stream.Stop();
  EXPECT_FALSE(stream.WaitsForServer()) << "no longer wanted";
  ASSERT_TRUE(server.StartAgain(&error)) << error;
}

// The sound goes off at the start of a long stall (the library gives up on
// the server's answer to that, which leaves nothing behind: the server ends
// the stream all the same once it runs again), and on and off again just
// before its end. The stream switched off then is made once the server runs
// and ends normally: the connection stays, and sound switched on again plays
// on it, without a new one.
TEST(SoundStream, AStreamThatEndsNormallyAfterALongStallKeepsTheConnection) {
  SoundServer& server = *SoundServerEnvironment::Current();
  SoundStream stream(kName, 8000, 1, 200, Silence);
  stream.Start();
  ASSERT_TRUE(WaitFor([&] { return stream.IsPlaying() && StreamsOnServer() == 1; }));
  const std::uint64_t connections = stream.Connections();

  server.Pause();
  stream.Stop();
  std::this_thread::sleep_for(32s);  // the library gives up after 30 s
  stream.Start();
  std::this_thread::sleep_for(300ms);
  stream.Stop();
  server.Resume();
  EXPECT_TRUE(WaitFor([&] { return StreamsOnServer() == 0; }, 20000));
  std::this_thread::sleep_for(2s);  // what the server still had to say has come
  EXPECT_TRUE(stream.IsConnected()) << "the connection was closed";

  stream.Start();
  EXPECT_TRUE(WaitFor([&] { return stream.IsPlaying() && StreamsOnServer() == 1; }, 20000));
  EXPECT_EQ(stream.Connections(), connections) << "the connection was made anew";
}

// The stream tells its source when each byte it gives is heard, also after
// a stall of the server longer than the client library waits for an answer
// (32 s: its last request before the stall times out). The library's own
// estimate was then wrong for about as long as the stall. The source gives a
// pulse at every second of its sound and notes when it was told the pulse
// is heard; the sink's recording says when it was.
TEST(SoundStream, AfterALongStallTheStreamStillTellsWhenItsSoundIsHeard) {
  constexpr int kRate = 8000;
  constexpr std::size_t kPulseEvery = 2 * kRate;        // bytes: a second
  constexpr std::size_t kPulseBytes = 2 * kRate / 100;  // 10 ms
  // The recording's own latency and the slack of reading it.
  constexpr auto kTold = 40ms;
  using Clock = SoundStream::Clock;
  SoundServer& server = *SoundServerEnvironment::Current();
  JudgeListening(server, [&](ListeningRun& run) {
    std::mutex lock;
    struct Told {
      Clock::time_point at;    // when the pulse was said to be heard
      Clock::time_point used;  // when that was said, from the server's last report
    };
    std::vector<Told> told;
    std::size_t position = 0;             // bytes given so far (the stream's thread)
    SoundStream stream(kName, kRate, 1, 200, [&](std::uint8_t* data, std::size_t size, Clock::time_point heardAt) {
      std::fill(data, data + size, 0);
      for (std::size_t i = 0; i < size; i += 2) {
        const std::size_t at = position + i;
        if (at % kPulseEvery == 0) {
          std::lock_guard hold(lock);
          told.push_back({heardAt + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(double(i) / (2 * kRate))),
                          Clock::now()});
        }
        if (at % kPulseEvery < kPulseBytes) data[i + 1] = (at / 16) % 2 ? 0x60 : 0xA0;  // a 500 Hz square
      }
      position += size;
      return true;
    });
    SoundRecorder recorder(server);
    std::string error;
    ASSERT_TRUE(recorder.Start(&error)) << error;
    stream.Start();
    std::this_thread::sleep_for(5s);
    const Clock::time_point paused = Clock::now();
    server.Pause();
    std::this_thread::sleep_for(32s);
    server.Resume();
    const Clock::time_point resumed = Clock::now();
    run.Disturbed(paused, resumed, "stalled the sound server");
    ASSERT_TRUE(WaitFor([&] { return recorder.Reached(resumed, 16.0); }));
    stream.Stop();

    const auto samples = recorder.Samples();
    std::vector<Clock::time_point> heard;
    for (std::size_t onset : FindOnsets(samples, 8000, kRate / 4, 0)) heard.push_back(recorder.TimeOf(double(onset)));
    std::lock_guard hold(lock);
    std::string account;
    for (const auto& [t, used] : told) {
      // The pulses after the first seconds of each stretch of sound.
      const bool before = t > paused - 3s && t < paused, after = t > resumed + 1s && t < resumed + 15s;
      if (!before && !after) continue;
      const auto nearest = std::min_element(heard.begin(), heard.end(), [&](auto a, auto b) {
        return std::chrono::abs(a - t) < std::chrono::abs(b - t);
      });
      if (nearest == heard.end() || std::chrono::abs(*nearest - t) > 400ms) {
        run.CheckGap(false, t, t + 400ms, "a pulse is not heard");
        continue;
      }
      const double error = std::chrono::duration<double>(*nearest - t).count();
      const std::string what = std::string(before ? "before" : "after") + " the stall a pulse is heard " +
                               std::to_string(std::lround(error * 1000)) + " ms after it was said to be";
      account += what + "\n";
      run.CheckLate(t, *nearest, kTold, what);
      run.CheckToldEarly(used, t, *nearest, kTold, what);
    }
    run.Heard(account);
    std::printf("%s", account.c_str());
  }, {{kName}});  // the stream's own thread is named as the stream
}

}  // namespace
