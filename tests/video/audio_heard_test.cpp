// The audio window as an operator hears it: live sound of two channels
// arrives at a DVR's pace, the window plays the chosen one through a private
// sound server, and the server's sink is recorded. Times are read on the
// recording's own timeline; the channel tones are the simulator's.
#include <gtest/gtest.h>

#include <QPoint>
#include <cstdio>

#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "audio_feed.h"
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

  LiveSound() {
    QV_cUserInfo::SetVolumn(100);
    wave.Init(&mute);
    feed = std::make_unique<AudioFeed>(
        std::vector<AudioFeed::Source>{{5, 1, ChannelTone(1)}, {5, 2, ChannelTone(2)}},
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

// Runs body with a recorder and live sound. A run in which the feed fell
// behind a DVR's pace (the test's own thread starved on a loaded machine) is
// made again, up to three times; the last run's recording is returned for the
// checks. A late refill by the program's own sound thread is no reason for
// another run: gaps and jumps from it are what these tests look for. How
// many there were is printed, to tell a starved machine from a fault.
template <typename Body>
std::vector<std::int16_t> RecordLive(SoundRecorder& recorder, Body body) {
  for (int attempt = 1;; ++attempt) {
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
      std::printf("run %d: the feed was up to %.3f s late; the sound device's refill came late %llu times\n",
                  attempt, std::chrono::duration<double>(late).count(),
                  static_cast<unsigned long long>(live.wave.Player()->LateRefills()));
    }
    recorder.Stop();
    if (late < kFeedLateness || attempt == 3) {
      EXPECT_LT(late, kFeedLateness) << "in three runs the feed never kept a DVR's pace";
      return recorder.Samples();
    }
  }
}

double Seconds(double samples) { return samples / kRate; }

TEST(AudioHeard, ChannelSwitchPlaysOnlyTheNewChannelWithinTheReserve) {
  SoundRecorder recorder(*SoundServerEnvironment::Current());
  std::vector<Clock::time_point> switches;
  std::vector<int> chosen;
  const auto samples = RecordLive(recorder, [&](LiveSound& live) {
    switches.clear();
    chosen.clear();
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
  const std::string track = DescribeTrack(slices, kRate, from);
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
    SCOPED_TRACE("switch " + std::to_string(i) + " at " + std::to_string(Seconds(at - double(from))) + " s:\n" +
                 track);
    if (lastOld >= 0) {
      EXPECT_LE(Seconds(lastOld - at), kStopSeconds) << "the old channel is heard after the switch";
    }
    ASSERT_GE(firstNew, 0) << "the new channel is never heard";
    EXPECT_LE(Seconds(firstNew - at), kRestartSeconds);
    std::printf("switch %zu: old channel %s %+.3f s, new channel from %+.3f s\n", i,
                lastOld >= 0 ? "until" : "gone before", Seconds(std::max(lastOld, at) - at), Seconds(firstNew - at));
  }
}

TEST(AudioHeard, SteadyLiveToneHasNoGapAndNoJump) {
  SoundRecorder recorder(*SoundServerEnvironment::Current());
  Clock::time_point chosen;
  const auto samples = RecordLive(recorder, [&](LiveSound& live) {
    chosen = Clock::now();
    live.Choose(1);
    ASSERT_TRUE(WaitFor([&] { return recorder.Reached(chosen, 12.0); }));
  });
  const auto from = std::size_t(std::max(0.0, recorder.PositionOf(chosen)));
  const auto slices = TrackTones(samples, kRate, kSlice, from);
  const std::string track = DescribeTrack(slices, kRate, from);
  auto first = std::find_if(slices.begin(), slices.end(), [](const ToneSlice& s) { return s.hertz > 0; });
  ASSERT_NE(first, slices.end()) << track;
  // From the first whole slice of tone to the end of the feed: 550 Hz throughout.
  const std::size_t steadyFrom = first->start;
  const std::size_t steadyTo = std::min(samples.size(), std::size_t(recorder.PositionOf(chosen)) + 11 * kRate);
  ASSERT_GT(steadyTo, steadyFrom + 8 * kRate) << track;
  for (auto s = first; s != slices.end() && s->start + s->samples <= steadyTo; ++s)
    ASSERT_NEAR(s->hertz, ChannelTone(1), kToneTolerance) << "at " << Seconds(double(s->start - from)) << " s\n" << track;
  const auto jumps = FindJumps(samples, kRate, ChannelTone(1), steadyFrom, steadyTo, 0.3);
  EXPECT_TRUE(jumps.empty()) << jumps.size() << " jumps, the first at " << Seconds(double(jumps[0] - from)) << " s";
}

}  // namespace
