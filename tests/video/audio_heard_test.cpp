// The audio window as an operator hears it: live sound of two channels
// arrives at a DVR's pace, the window plays the chosen one through a private
// sound server, and the server's sink is recorded. Times are read on the
// recording's own timeline; the channel tones are the simulator's. The server
// also stalls and goes away: the sound comes back in time with its picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "audio_feed.h"
#include "listening_judge.h"
#include "qv_messages.h"
#include "sound_recorder.h"
#include "sound_server_environment.h"
#include "tone_track.h"
#include "wait_for.h"

namespace {

[[maybe_unused]] auto* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

using Clock = std::chrono::steady_clock;
constexpr int kRate = SoundRecorder::kRate;
constexpr std::size_t kSlice = kRate / 50;  // 20 ms
constexpr double kToneTolerance = 6;        // Hz
// A new stream's sound is heard within this time of a reset.
constexpr double kRestartSeconds = 0.8;
// Sound the server had already mixed when the window stopped (its block and
// the recording's anchor): old sound may reach this far past a stop.
constexpr double kStopSeconds = 0.04;
// A feed this late no longer stands for a DVR (a starved machine): the run
// is made again.
constexpr auto kFeedLateness = std::chrono::milliseconds(150);

double ChannelTone(int channel) { return 440.0 + 110.0 * channel; }

// Live sound of site 5, channels 1 and 2, arriving all the time; the window
// keeps only the chosen channel's.
struct LiveSound {
  QV_cUserInfo site{nullptr, 5};
  QV_cWaveWnd wave;
  int mute = 0;
  std::unique_ptr<AudioFeed> feed;

  // step: channel 1's tone rises by this much with every KiB (0: steady).
  explicit LiveSound(double step = 0) {
    QV_cUserInfo::SetVolumn(100);
    wave.Init(&mute);
    feed = std::make_unique<AudioFeed>(
        std::vector<AudioFeed::Source>{{5, 1, ChannelTone(1), step}, {5, 2, ChannelTone(2)}},
        [this](const AudioFeed::Source& s, const std::uint8_t* bytes, int length) {
          QV_sAudioData header;
          header.id = s.id;
          header.channel = s.channel;
          header.length = length;
          wave.SetAudioData(AsWParam(&header), AsLParam(bytes));
        });
  }
  ~LiveSound() {
    feed.reset();
    wave.Close();
  }

  // What the audio-channel pop-up does: the site's flags, then the broadcast.
  void Choose(int channel) {
    for (int c = 0; c < QV_cUserInfo::kMaxChannel; ++c) site.m_bLiveEcho[c] = c == channel;
    site.m_bEchoResult = 1;
    QPoint choice(0, channel);
    wave.OnMessage(UM_SELECT_AUDIO, AsWParam(&site), AsLParam(&choice));
  }
};

// Runs body with the recorder running and live sound, and returns what was
// recorded. A feed that fell behind a DVR's pace (the test's own thread
// starved on a loaded machine) makes whatever the run heard the machine's. A
// late refill by the program's own sound thread is no such reason: gaps and
// jumps from it are what these tests look for; how many there were is
// printed, to tell a starved machine from a fault.
template <typename Body>
std::vector<std::int16_t> RecordLive(ListeningRun& run, SoundRecorder& recorder, Body body) {
  std::string error;
  if (!recorder.Start(&error)) {
    ADD_FAILURE() << error;
    return {};
  }
  Clock::duration late{};
  {
    LiveSound live;
    body(live);
    late = live.feed->MaxLateness();
    std::printf("the feed was up to %.3f s late; the sound device's refill came late %llu times\n",
                std::chrono::duration<double>(late).count(),
                static_cast<unsigned long long>(live.wave.Player()->LateRefills()));
  }
  recorder.Stop();
  if (late >= kFeedLateness)
    run.MachineWasSlow("the feed fell " + std::to_string(std::chrono::duration<double>(late).count()) +
                       " s behind a DVR's pace");
  return recorder.Samples();
}

double Seconds(double samples) { return samples / kRate; }

TEST(AudioHeard, ChannelSwitchPlaysOnlyTheNewChannelWithinTheReserve) {
  JudgeListening(*SoundServerEnvironment::Current(), [](ListeningRun& run) {
    SoundRecorder recorder(*SoundServerEnvironment::Current());
    std::vector<Clock::time_point> switches;
    std::vector<int> chosen;
    const auto samples = RecordLive(run, recorder, [&](LiveSound& live) {
      for (int channel : {1, 2, 1, 2}) {
        switches.push_back(Clock::now());  // the click
        chosen.push_back(channel);
        live.Choose(channel);
        ASSERT_TRUE(WaitFor([&] { return recorder.Reached(switches.back(), 2.5); }));
      }
    });
    ASSERT_EQ(switches.size(), 4u);
    const auto from = std::size_t(std::max(0.0, recorder.PositionOf(switches[0])));
    const auto slices = TrackTones(samples, kRate, kSlice, from);
    run.Heard(DescribeTrack(slices, kRate, from));
    for (std::size_t i = 1; i < switches.size(); ++i) {
      const double at = recorder.PositionOf(switches[i]);
      const double end = recorder.PositionOf(switches[i]) + 2.5 * kRate;
      const double oldTone = ChannelTone(chosen[i - 1]);
      const double newTone = ChannelTone(chosen[i]);
      double lastOld = -1, firstNew = -1;
      for (const ToneSlice& s : slices) {
        if (double(s.start) < at - double(kSlice) || double(s.start) >= end) continue;
        if (std::abs(s.hertz - oldTone) <= kToneTolerance) lastOld = double(s.start + s.samples);
        if (firstNew < 0 && std::abs(s.hertz - newTone) <= kToneTolerance) firstNew = double(s.start);
      }
      const std::string which = "switch " + std::to_string(i) + ": ";
      if (lastOld >= 0)
        run.Check(Seconds(lastOld - at) <= kStopSeconds, switches[i], recorder.TimeOf(lastOld),
                  which + "the old channel is heard until " + std::to_string(Seconds(lastOld - at)) + " s after it");
      run.Check(firstNew >= 0 && Seconds(firstNew - at) <= kRestartSeconds, switches[i],
                recorder.TimeOf(firstNew >= 0 ? firstNew : end),
                which + (firstNew < 0 ? "the new channel is never heard"
                                      : "the new channel is heard only " + std::to_string(Seconds(firstNew - at)) +
                                            " s after it"));
      std::printf("switch %zu: old channel %s %+.3f s, new channel from %+.3f s\n", i,
                  lastOld >= 0 ? "until" : "gone before", Seconds(std::max(lastOld, at) - at), Seconds(firstNew - at));
    }
  });
}

// Where a steady tone breaks between samples from and to: slices without it,
// and jumps (a click).
std::vector<std::size_t> ToneBreaks(const std::vector<std::int16_t>& samples, double hertz, std::size_t from,
                                    std::size_t to) {
  std::vector<std::size_t> breaks;
  for (const ToneSlice& s : TrackTones(samples, kRate, kSlice, from))
    if (s.start + s.samples <= to && std::abs(s.hertz - hertz) > kToneTolerance) breaks.push_back(s.start);
  for (std::size_t at : FindJumps(samples, kRate, hertz, from, to, 0.3)) breaks.push_back(at);
  std::sort(breaks.begin(), breaks.end());
  return breaks;
}

// A steady tone plays without a gap or a click.
TEST(AudioHeard, SteadyLiveToneHasNoGapAndNoJump) {
  JudgeListening(*SoundServerEnvironment::Current(), [](ListeningRun& run) {
    SoundRecorder recorder(*SoundServerEnvironment::Current());
    Clock::time_point chosen;
    const auto samples = RecordLive(run, recorder, [&](LiveSound& live) {
      chosen = Clock::now();
      live.Choose(1);
      ASSERT_TRUE(WaitFor([&] { return recorder.Reached(chosen, 12.0); }));
    });
    const auto from = std::size_t(std::max(0.0, recorder.PositionOf(chosen)));
    const auto slices = TrackTones(samples, kRate, kSlice, from);
    run.Heard(DescribeTrack(slices, kRate, from));
    auto first = std::find_if(slices.begin(), slices.end(), [](const ToneSlice& s) { return s.hertz > 0; });
    ASSERT_NE(first, slices.end()) << "the channel is never heard";
    // From the first whole slice of tone to the end of the feed: 550 Hz throughout.
    const std::size_t steadyFrom = first->start;
    const std::size_t steadyTo = std::min(samples.size(), std::size_t(recorder.PositionOf(chosen)) + 11 * kRate);
    ASSERT_GT(steadyTo, steadyFrom + 8 * kRate);
    for (std::size_t at : ToneBreaks(samples, ChannelTone(1), steadyFrom, steadyTo))
      run.Check(false, recorder.TimeOf(double(at)),
                "the sound broke at " + std::to_string(Seconds(double(at - from))) + " s after the choice");
  });
}

// Per-chunk tones: chunk k of channel 1 plays 550 + 20 k Hz, so each slice
// heard tells which chunk it is, and so when that chunk was sent.
constexpr double kChunkStep = 20;
double ChunkTone(std::size_t k) { return ChannelTone(1) + kChunkStep * double(k); }

// Where each chunk of channel 1 starts to be heard: (moment, chunk), from
// sample `from` on.
std::vector<std::pair<Clock::time_point, std::size_t>> ChunksHeard(const SoundRecorder& recorder,
                                                                    std::size_t from) {
  const auto samples = recorder.Samples();
  std::vector<double> tones;
  for (std::size_t k = 0; k < 150; ++k) tones.push_back(ChunkTone(k));
  std::vector<std::pair<Clock::time_point, std::size_t>> heard;
  int previous = -1;
  for (const ToneSlice& s : TrackTones(samples, kRate, kSlice, from)) {
    const int chunk = s.hertz > 0 ? ToneIndex(s.hertz, tones, kToneTolerance) : -1;
    if (chunk < 0 || chunk == previous) continue;
    previous = chunk;
    heard.emplace_back(recorder.TimeOf(double(s.start)), std::size_t(chunk));
  }
  return heard;
}

// The live sound's target: a chunk is heard a picture's delay after it was
// sent, less its own length. Measured to the first slice that tells it.
const double kTarget =
    (QV_cWaveWnd::kPictureDelayMilliseconds + QV_cWaveWnd::kBehindPictureMilliseconds) / 1000.0 - 1600.0 / 7899;
// Heard within this of the target: in step with the picture.
constexpr double kOnTarget = 0.08;

struct Delays {
  std::vector<std::pair<double, double>> atAndDelay;  // seconds after the origin, delay
  std::string Describe() const {
    std::ostringstream text;
    for (const auto& [at, delay] : atAndDelay) text << "[" << at << " s] " << delay << " s\n";
    return text.str();
  }
};

Delays DelaysHeard(const SoundRecorder& recorder, const AudioFeed& feed, Clock::time_point origin) {
  Delays delays;
  for (const auto& [at, chunk] : ChunksHeard(recorder, std::size_t(std::max(0.0, recorder.PositionOf(origin))))) {
    const auto sent = feed.SentAt(chunk);
    if (!sent) continue;
    delays.atAndDelay.emplace_back(std::chrono::duration<double>(at - origin).count(),
                                   std::chrono::duration<double>(at - *sent).count());
  }
  return delays;
}

// CPU time (seconds) of this process's threads named `name`.
double ThreadCpuSeconds(const std::string& name) {
  double ticks = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    if (taskName != name) continue;
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) {
        stime = std::stod(field);
        break;
      }
    }
    ticks += utime + stime;
  }
  return ticks / double(::sysconf(_SC_CLK_TCK));
}

// The server stalls for 1.5 s right after a channel is chosen: what piled up
// meanwhile is trimmed, and within 3 s of the stall's end every chunk is
// heard on target again.
TEST(AudioHeard, AfterAServerStallTheDelayIsBackOnTargetWithinThreeSeconds) {
  SoundServer& server = *SoundServerEnvironment::Current();
  JudgeListening(server, [&](ListeningRun& run) {
    SoundRecorder recorder(server);
    std::string error;
    ASSERT_TRUE(recorder.Start(&error)) << error;
    LiveSound live(kChunkStep);
    const Clock::time_point chosen = Clock::now();
    live.Choose(1);
    RunEvents(300);
    server.Pause();
    RunEvents(1500);
    server.Resume();
    const Clock::time_point resumed = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return recorder.Reached(resumed, 6.0); }));
    const Delays delays = DelaysHeard(recorder, *live.feed, chosen);
    run.Heard("chunks heard (seconds after the choice, delay after the send):\n" + delays.Describe());
    const double back = std::chrono::duration<double>(resumed - chosen).count() + 3.0;
    int onTarget = 0;
    double worst = 0;
    for (const auto& [at, delay] : delays.atAndDelay) {
      if (at < back) continue;
      ++onTarget;
      worst = std::max(worst, std::abs(delay - kTarget));
      const auto heard = chosen + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at));
      run.Check(std::abs(delay - kTarget) <= kOnTarget, heard,
                "a chunk heard " + std::to_string(delay) + " s after its send (target " + std::to_string(kTarget) +
                    " s)");
    }
    run.Check(onTarget >= 10, resumed, Clock::now(), "the sound did not come back");
    std::printf("after the stall: %d chunks from 3 s on, at most %.3f s off the %.3f s target; %llu chunks trimmed\n",
                onTarget, worst, kTarget, static_cast<unsigned long long>(live.wave.Player()->TrimmedChunks()));
  });
}

// The server goes away for 10 s: the program runs silent without spinning,
// and the chosen channel is heard again, on target, within 2 s of a new
// server being up, with no new choice.
TEST(AudioHeard, AfterTheServerWasAwayTheChosenChannelIsHeardAgainWithinTwoSeconds) {
  SoundServer& server = *SoundServerEnvironment::Current();
  JudgeListening(server, [&](ListeningRun& run) {
    auto recorder = std::make_unique<SoundRecorder>(server);
    std::string error;
    ASSERT_TRUE(recorder->Start(&error)) << error;
    LiveSound live(kChunkStep);
    live.Choose(1);
    ASSERT_TRUE(WaitFor([&] { return !ChunksHeard(*recorder, 0).empty(); }));
    recorder->Stop();

    server.Kill();
    const double cpuBefore = ThreadCpuSeconds("karv-sound");
    const auto wallBefore = Clock::now();
    RunEvents(10000);
    const double cpu = ThreadCpuSeconds("karv-sound") - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    EXPECT_LT(cpu, 0.05 * wall) << "the sound thread spins while the server is away";
    // The recording runs before the program can find the server again.
    ASSERT_TRUE(server.StartAgain(&error, /*open=*/false)) << error;
    ASSERT_TRUE(run.RestartControl(&error)) << error;
    recorder = std::make_unique<SoundRecorder>(server);
    ASSERT_TRUE(recorder->Start(&error)) << error;
    const Clock::time_point back = Clock::now();
    server.Open();
    ASSERT_TRUE(WaitFor([&] { return recorder->Reached(back, 4.0); }));
    const Delays delays = DelaysHeard(*recorder, *live.feed, back);
    run.Heard("chunks heard (seconds after the server was back, delay after the send):\n" + delays.Describe());
    const auto first = std::find_if(delays.atAndDelay.begin(), delays.atAndDelay.end(),
                                    [](const auto& d) { return std::abs(d.second - kTarget) <= kOnTarget; });
    const double heardAfter = first == delays.atAndDelay.end() ? 4.0 : first->first;
    run.Check(heardAfter <= 2.0, back,
              back + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(heardAfter)),
              first == delays.atAndDelay.end() ? "the chosen channel is not heard again on target"
                                               : "the chosen channel is heard again only " +
                                                     std::to_string(heardAfter) + " s after the server was back");
    std::printf("server away %.1f s: the sound thread used %.3f s of CPU; heard again %.3f s after the server was back\n",
                wall, cpu, heardAfter);
  });
}

}  // namespace
