// The audio window as an operator hears it: live sound of two channels
// arrives at a DVR's pace, the window plays the chosen one through a private
// sound server, and the server's sink is recorded. Times are read on the
// recording's own timeline; the channel tones are the simulator's. The sound
// is handed over as a live video window hands it: with the moment it was
// taken and its picture's delay, which the test states itself, so a sound is
// checked against its picture as an operator would see and hear them. The
// server also stalls and goes away: the sound comes back in step with its
// picture.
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
#include "sound_in_step.h"
#include "sound_recorder.h"
#include "sound_server_environment.h"
#include "tone_track.h"
#include "wait_for.h"

namespace {

[[maybe_unused]] auto* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

using Clock = std::chrono::steady_clock;
using in_step::ChunkHeard;
constexpr int kRate = SoundRecorder::kRate;
constexpr std::size_t kSlice = kRate / 50;  // 20 ms
constexpr double kToneTolerance = 6;        // Hz
// A new stream's sound is heard within this time of a reset.
constexpr double kRestartSeconds = 0.8;
// Sound the server had already mixed when the window stopped (its block and
// the recording's anchor): old sound may reach this far past a stop.
constexpr double kStopSeconds = 0.04;
// A lost server that is back is heard again within this time...
constexpr double kHeardAgainSeconds = 2.0;
// ...of which the sound may take this long from the look that finds the
// server to the sink (connect, open a stream, fill it): the program must look
// at least this often.
constexpr double kLookSeconds = kHeardAgainSeconds - 0.5;

double ChannelTone(int channel) { return 440.0 + 110.0 * channel; }

// Live sound of site 5, channels 1 and 2, arriving all the time, each chunk
// with the moment it was taken (a DVR sends a chunk once it is complete) and
// its picture's delay; the window keeps only the chosen channel's.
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
          QV_sAudioData header = in_step::LiveChunk(s.id, s.channel, length);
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
// recorded. The feed's thread is on the sound's way ("karv-feed"): the
// control notes when the machine held it, and its late hand-overs go to the
// run. How often the program's own sound thread refilled late is printed, to
// tell a starved machine from a fault.
template <typename Body>
std::vector<std::int16_t> RecordLive(ListeningRun& run, SoundRecorder& recorder, Body body) {
  std::string error;
  if (!recorder.Start(&error)) {
    ADD_FAILURE() << error;
    return {};
  }
  {
    LiveSound live;
    body(live);
    in_step::NoteLateHandOvers(run, *live.feed);
    std::printf("the feed was up to %.3f s late; the sound device's refill came late %llu times\n",
                std::chrono::duration<double>(live.feed->MaxLateness()).count(),
                static_cast<unsigned long long>(live.wave.Player()->LateRefills()));
  }
  recorder.Stop();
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
      // The old channel goes as the switch stops the stream; sound the server
      // still plays after the stop is a stop that came late.
      if (lastOld >= 0)
        run.CheckLate(switches[i], recorder.TimeOf(lastOld), kStopSeconds,
                      which + "the old channel is heard until " + std::to_string(Seconds(lastOld - at)) + " s after it");
      run.CheckLate(switches[i], recorder.TimeOf(firstNew >= 0 ? firstNew : end), kRestartSeconds,
                    which + (firstNew < 0 ? "the new channel is never heard"
                                          : "the new channel is heard only " + std::to_string(Seconds(firstNew - at)) +
                                                " s after it"));
      std::printf("switch %zu: old channel %s %+.3f s, new channel from %+.3f s\n", i,
                  lastOld >= 0 ? "until" : "gone before", Seconds(std::max(lastOld, at) - at), Seconds(firstNew - at));
    }
  }, {sound_way::kLive});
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
    const std::size_t steadyTo = std::min(samples.size(), std::size_t(recorder.PositionOf(chosen)) + 11 * kRate);
    // A start later than a new stream's is a late sound, judged as one.
    const std::size_t heardFrom = first == slices.end() ? steadyTo : first->start;
    run.CheckLate(chosen, recorder.TimeOf(double(heardFrom)), kRestartSeconds,
                  first == slices.end() ? "the channel is never heard"
                                        : "the channel is first heard " +
                                              std::to_string(Seconds(double(heardFrom - from))) + " s after the choice");
    if (first == slices.end()) return;
    // From the first whole slice of tone to the end of the feed: 550 Hz throughout.
    const std::size_t steadyFrom = first->start;
    for (const auto& [first, end] :
         FindToneBreaks(samples, kRate, kSlice, ChannelTone(1), kToneTolerance, steadyFrom, steadyTo, false))
      run.CheckGap(false, recorder.TimeOf(double(first)), recorder.TimeOf(double(end)),
                   "the sound broke at " + std::to_string(Seconds(double(first - from))) + " s after the choice, for " +
                       std::to_string(Seconds(double(end - first))) + " s");
  }, {sound_way::kLive});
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

std::vector<ChunkHeard> HeardAgainstPictures(const SoundRecorder& recorder, const AudioFeed& feed, std::size_t from) {
  std::vector<ChunkHeard> chunks;
  for (const auto& [at, chunk] : ChunksHeard(recorder, from))
    if (const auto sent = feed.SentAt(chunk)) chunks.push_back({chunk, in_step::PictureOf(*sent), at});
  return chunks;
}

std::string Describe(const std::vector<ChunkHeard>& chunks, const AudioFeed& feed, Clock::time_point origin) {
  std::ostringstream text;
  for (const ChunkHeard& c : chunks)
    text << "chunk " << c.chunk << " heard at " << std::chrono::duration<double>(c.heard - origin).count() << " s, "
         << c.Offset() * 1000 << " ms after its picture (handed over "
         << std::chrono::duration<double, std::milli>(feed.HandedOverLate(c.chunk).value_or(Clock::duration{})).count()
         << " ms late)\n";
  return text.str();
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
// heard in step with its picture, none left out.
TEST(AudioHeard, AfterAServerStallTheSoundIsBackInStepWithItsPictureWithinThreeSeconds) {
  SoundServer& server = *SoundServerEnvironment::Current();
  JudgeListening(server, [&](ListeningRun& run) {
    SoundRecorder recorder(server);
    std::string error;
    ASSERT_TRUE(recorder.Start(&error)) << error;
    LiveSound live(kChunkStep);
    const Clock::time_point chosen = Clock::now();
    live.Choose(1);
    RunEvents(300);
    const Clock::time_point paused = Clock::now();
    server.Pause();
    RunEvents(1500);
    server.Resume();
    const Clock::time_point resumed = Clock::now();
    run.Disturbed(paused, resumed, "stalled the sound server");
    ASSERT_TRUE(WaitFor([&] { return recorder.Reached(resumed, 6.0); }));
    const Clock::time_point end = recorder.TimeOf(double(recorder.Count()));
    in_step::NoteLateHandOvers(run, *live.feed);
    const auto chunks = HeardAgainstPictures(recorder, *live.feed, std::size_t(std::max(0.0, recorder.PositionOf(chosen))));
    run.Heard("chunks heard (seconds after the choice):\n" + Describe(chunks, *live.feed, chosen));

    const auto backInStep =
        std::find_if(chunks.begin(), chunks.end(), [&](const ChunkHeard& c) { return c.heard >= resumed && c.InStep(); });
    run.CheckLate(resumed, backInStep == chunks.end() ? end : backInStep->heard, 3.0,
                  backInStep == chunks.end() ? "the sound is not back in step with its picture"
                                             : "the sound is back in step with its picture only " +
                                                   std::to_string(std::chrono::duration<double>(backInStep->heard -
                                                                                                resumed).count()) +
                                                   " s after the stall");
    // From 3 s on: every chunk whose picture is shown before the recording's
    // last half second is heard, in step.
    const Clock::time_point from = resumed + std::chrono::seconds(3), until = end - std::chrono::milliseconds(500);
    std::size_t expected = 0;
    while (const auto sent = live.feed->SentAt(expected)) {
      if (in_step::PictureOf(*sent) >= from) break;
      ++expected;
    }
    double worst = 0;
    for (auto c = chunks.begin(); c != chunks.end(); ++c) {
      if (c->picture < from) continue;
      if (c->chunk > expected) {
        const auto picture = in_step::PictureOf(*live.feed->SentAt(expected));
        run.CheckGap(false, picture, c->heard,
                     "chunks " + std::to_string(expected) + " to " + std::to_string(c->chunk - 1) + " are never heard");
      }
      if (c->chunk < expected) {
        run.CheckWrong(false, c->heard, c->heard, "chunk " + std::to_string(c->chunk) + " is heard out of turn");
        continue;
      }
      in_step::CheckInStep(run, *c);
      worst = std::max(worst, std::abs(c->Offset()));
      expected = c->chunk + 1;
    }
    if (const auto sent = live.feed->SentAt(expected); sent && in_step::PictureOf(*sent) < until)
      run.CheckGap(false, std::max(from, in_step::PictureOf(*sent)), until,
                   "no chunk from chunk " + std::to_string(expected) + " on is heard");
    std::printf("after the stall: in step again %.3f s after it; from 3 s on at most %.0f ms off the picture; %llu chunks"
                " trimmed\n",
                backInStep == chunks.end() ? -1.0 : std::chrono::duration<double>(backInStep->heard - resumed).count(),
                worst * 1000, static_cast<unsigned long long>(live.wave.Player()->TrimmedChunks()));
  }, {sound_way::kLive});
}

// The server stalls for longer than the client library waits for an answer
// (30 s; 32 s, for the library's last request before the stall to time
// out). The library's own estimate of when the sound written is heard was
// then wrong for about as long again, and the sound came back with gap
// after gap. It comes back whole: in the 30 s after the stall the steady
// tone breaks no more often than in the 10 s before it, but for
// kExtraBreaks.
TEST(AudioHeard, AfterALongServerStallTheSoundComesBackWhole) {
  constexpr int kStallMilliseconds = 32000;
  constexpr auto kBefore = std::chrono::seconds(10), kAfter = std::chrono::seconds(30);
  // The stall's own end: the sound is back within this time.
  constexpr double kBackSeconds = 1.0;
  constexpr std::size_t kExtraBreaks = 1;
  SoundServer& server = *SoundServerEnvironment::Current();
  JudgeListening(server, [&](ListeningRun& run) {
    SoundRecorder recorder(server);
    std::string error;
    ASSERT_TRUE(recorder.Start(&error)) << error;
    LiveSound live;
    const Clock::time_point chosen = Clock::now();
    live.Choose(1);
    RunEvents(int(std::chrono::milliseconds(kBefore).count()) + 1000);
    const Clock::time_point paused = Clock::now();
    server.Pause();
    RunEvents(kStallMilliseconds);
    server.Resume();
    const Clock::time_point resumed = Clock::now();
    run.Disturbed(paused, resumed, "stalled the sound server");
    const auto back = resumed + std::chrono::milliseconds(int(kBackSeconds * 1000));
    // When the sound buffer cut sound that came too late: an account of a break.
    std::string trims;
    std::uint64_t trimmed = live.wave.Player()->TrimmedChunks();
    ASSERT_TRUE(WaitFor([&] {
      if (const std::uint64_t now = live.wave.Player()->TrimmedChunks(); now != trimmed) {
        trimmed = now;
        trims += " " + std::to_string(std::chrono::duration<double>(Clock::now() - resumed).count());
      }
      return recorder.Reached(back + kAfter, 0.5);
    }));
    const auto samples = recorder.Samples();
    const auto breaks = [&](Clock::time_point from, Clock::time_point to) {
      return FindToneBreaks(samples, kRate, kSlice, ChannelTone(1), kToneTolerance,
                            std::size_t(std::max(0.0, recorder.PositionOf(from))),
                            std::size_t(std::max(0.0, recorder.PositionOf(to))), false);
    };
    const auto before = breaks(chosen + std::chrono::seconds(1), paused);
    const auto after = breaks(back, back + kAfter);
    const auto from = std::size_t(std::max(0.0, recorder.PositionOf(resumed)));
    const auto track = TrackTones(samples, kRate, kSlice, from);
    run.Heard(DescribeTrack(track, kRate, from));
    const auto heard = std::find_if(track.begin(), track.end(), [](const ToneSlice& s) {
      return std::abs(s.hertz - ChannelTone(1)) <= kToneTolerance;
    });
    run.CheckLate(resumed, heard == track.end() ? Clock::now() : recorder.TimeOf(double(heard->start)), kBackSeconds,
                  "the sound is not back after the stall");
    const std::string counts = std::to_string(after.size()) + " breaks in the 30 s after the stall, " +
                               std::to_string(before.size()) + " in the 10 s before it; late sound cut at" +
                               (trims.empty() ? std::string(" no time") : trims + " s after the stall");
    if (after.size() > before.size() + kExtraBreaks)
      for (const auto& [first, end] : after)
        run.CheckGap(false, recorder.TimeOf(double(first)), recorder.TimeOf(double(end)),
                     "the sound broke " + std::to_string(Seconds(double(first) - double(from))) +
                         " s after the stall, for " + std::to_string(Seconds(double(end - first))) + " s (" + counts +
                         ")");
    std::printf("%s\n", counts.c_str());
  }, {sound_way::kLive});
}

// The server goes away for 10 s: the program runs silent without spinning,
// looks for the server often enough that one back at any moment is heard
// within 2 s (each wait between two of its looks is a trial), and the chosen
// channel is heard again, in step with its picture, within 2 s of a new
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

    const Clock::time_point killed = Clock::now();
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
    run.Disturbed(killed, back, "killed the sound server and started it again");
    run.CheckLooks(killed, back, server.Looks(), kLookSeconds, "the program");
    ASSERT_TRUE(WaitFor([&] { return recorder->Reached(back, 4.0); }));
    in_step::NoteLateHandOvers(run, *live.feed);
    const auto chunks = HeardAgainstPictures(*recorder, *live.feed, std::size_t(std::max(0.0, recorder->PositionOf(back))));
    run.Heard("chunks heard (seconds after the server was back):\n" + Describe(chunks, *live.feed, back));
    const auto first = std::find_if(chunks.begin(), chunks.end(), [](const ChunkHeard& c) { return c.InStep(); });
    const Clock::time_point heard = first == chunks.end() ? recorder->TimeOf(double(recorder->Count())) : first->heard;
    const double heardAfter = std::chrono::duration<double>(heard - back).count();
    run.CheckLate(back, heard, kHeardAgainSeconds,
                  first == chunks.end() ? "the chosen channel is not heard again in step with its picture"
                                        : "the chosen channel is heard again only " + std::to_string(heardAfter) +
                                              " s after the server was back");
    std::printf("server away %.1f s: the sound thread used %.3f s of CPU and looked for it %zu times; heard again %.3f s"
                " after the server was back\n",
                wall, cpu, server.Looks().size(), heardAfter);
  }, {sound_way::kLive});
}

}  // namespace

