// The streams the program leaves on the sound server. While the server is
// stalled, a stream the program gives up (sound switched off, or a stream the
// client library gave up on when the server did not answer its request in
// time) may still be made by the server once it runs again, with nobody to
// feed it: the program has it removed then, so only the stream it plays stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "sound_server_environment.h"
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

// The operator switches the sound off and on a few times while the server
// is stalled, longer than the client library waits for an answer (30 s) or
// not. Once the server runs again, the one stream the program plays stays,
// and every stream it gave up is gone from the server.
TEST(SoundStream, StreamsGivenUpWhileTheServerWasStalledAreRemovedOnceItAnswers) {
  for (const auto stall : {5s, 35s}) {
    SCOPED_TRACE(stall.count());
    SoundServer& server = *SoundServerEnvironment::Current();
    SoundStream stream(kName, 8000, 1, 200, [](std::uint8_t* data, std::size_t size, SoundStream::Clock::time_point) {
      std::fill(data, data + size, 0);
      return true;
    });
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

}  // namespace
