// The program's beeps as an operator hears them, through a private sound
// server whose sink is recorded: the Test button's three beeps, the alarm
// beep with every blink of the strip, and live sound that comes back when
// the sound is turned on again after beeps played while it was off.
#include <gtest/gtest.h>

#include <QPoint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "QV_cAlarmView.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "audio_feed.h"
#include "beeps_heard_fixture.h"
#include "sound_in_step.h"
#include "tone_track.h"
#include "wav_sound.h"

namespace {

using namespace beeps_heard;

[[maybe_unused]] auto* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

// A beep that came late and ran into the next is parted from it: two beeps
// heard whole, not one with more sound.
TEST(PartBeepsTest, BeepsThatRanIntoEachOtherArePartedByTheirLength) {
  constexpr std::size_t kMs = kRate / 1000;
  constexpr std::size_t kBeep = 340 * kMs;
  struct Case {
    const char* name;
    SampleSpans sounds;  // loud spans, ms
    SampleSpans beeps;   // what is parted, ms
  };
  const Case cases[] = {
      {"one beep", {{0, 340}}, {{0, 340}}},
      {"the next 100 ms after", {{0, 340}, {440, 780}}, {{0, 340}, {440, 780}}},
      {"the next straight on", {{0, 620}}, {{0, 340}, {280, 620}}},
      {"the next 20 ms after: straight on", {{0, 340}, {360, 700}}, {{0, 340}, {360, 700}}},
      {"three in a row", {{0, 340}, {400, 740}, {800, 1140}}, {{0, 340}, {400, 740}, {800, 1140}}},
      // Quiet within the beep's length is the beep's own (read as broken).
      {"broken within", {{0, 150}, {200, 340}}, {{0, 340}}},
      {"short, then another", {{0, 200}, {400, 740}}, {{0, 200}, {400, 740}}},
      // Its last 45 ms came after a 75 ms break, past its length.
      {"broken past its length", {{0, 314}, {389, 432}}, {{0, 432}}},
      // A stall of 90 ms in its middle: one beep with a break, not two.
      {"stretched by a break within", {{0, 150}, {240, 430}}, {{0, 430}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int16_t> samples(1300 * kMs, 0);
    for (const auto& [from, to] : c.sounds)
      for (std::size_t i = from * kMs; i < to * kMs; ++i) samples[i] = i % 2 ? 1000 : -1000;
    SampleSpans want;
    for (const auto& [from, to] : c.beeps) want.emplace_back(from * kMs, to * kMs);
    EXPECT_EQ(PartBeeps(samples, 0, c.sounds.back().second * kMs, kBeep), want);
  }
}

TEST_F(BeepsHeard, TestPlaysThreeWholeBeepsSixHundredMillisecondsApart) {
  UseSound(0, false);  // "System Asterisk": two notes
  const BeepSound sound = ReadBeepSound(Root(), "asterisk.wav");
  Listen([&](ListeningRun& run) {
    std::string heard;
    // The second press (the button is enabled again after the third beep)
    // plays the same: the beeps' stream may be running or starting afresh.
    for (int press = 0; press < 2; ++press) {
      ASSERT_TRUE(WaitFor([&] { return page_->Item(QV_cEventSetup::kTest)->isEnabled(); }));
      const Clock::time_point clicked = ClickTest();
      RecordUntil(clicked, 2.6);
      const auto beeps = Beeps(clicked, &sound);
      heard += "press " + std::to_string(press) + ", seconds after the click:\n" + Describe(beeps);
      run.Heard(heard);
      std::vector<double> due;
      for (int i = 0; i < 3; ++i) due.push_back(kBeepSpacing * (i + 1) + kHeldAhead);
      CheckBeepsAtTheirTimes(run, clicked, due, beeps, sound, 2.6, "press " + std::to_string(press) + ": ");
      if (beeps.size() == 3)
        std::printf("press %d: beeps at %.3f, %.3f, %.3f s after the click\n", press, beeps[0].first,
                    beeps[1].first, beeps[2].first);
    }
  });
}

// Beeps that overlap are all heard: each starts when asked for, and the mix
// lasts until the last one has played out.
TEST_F(BeepsHeard, BeepsAskedForTogetherAreAllHeardWhole) {
  const double length = ReadBeepSound(Root(), "hand.wav").seconds;
  ASSERT_GT(length, ReadBeepSound(Root(), "asterisk.wav").seconds);
  Listen([&](ListeningRun& run) {
    const Clock::time_point first = Clock::now();
    MessageBeeper().MessageBeep(kBeepAsterisk);
    RunEvents(100);
    const Clock::time_point second = Clock::now();
    MessageBeeper().MessageBeep(kBeepHand);
    RecordUntil(first, 1.0);
    const auto beeps = Beeps(first);
    run.Heard(Describe(beeps));
    if (!run.CheckLate(first, beeps.empty() ? Clock::now() : After(first, beeps[0].first), kHeldAhead + kBeepSeconds,
                       beeps.empty() ? "nothing is heard" : "the first beep starts at " + std::to_string(beeps[0].first) +
                                                                " s"))
      return;
    run.CheckWrong(beeps[0].first >= kHeldAhead - kBeepSeconds, After(first, beeps[0].first),
                   After(first, beeps[0].second), "the first beep starts at " + std::to_string(beeps[0].first) + " s");
    // One sound: the second began while the first sounded. Quiet between
    // them is sound missing from the mix.
    for (std::size_t i = 1; i < beeps.size(); ++i)
      run.CheckGap(false, After(first, beeps[i - 1].second), After(first, beeps[i].first),
                   std::to_string(beeps.size()) + " sounds heard");
    const double end = std::chrono::duration<double>(second - first).count() + length + kHeldAhead;
    const double heardEnd = beeps.back().second;
    run.CheckGap(heardEnd >= end - kBeepSeconds, After(first, heardEnd), After(first, end),
                 "the mix ends at " + std::to_string(heardEnd) + " s, before its end");
    run.CheckLate(After(first, end), After(first, heardEnd), kBeepSeconds,
                  "the mix ends at " + std::to_string(heardEnd) + " s, after its end");
  });
}

// A beep asked for while the sound server is away is lost, not kept: once
// the server is back, a beep sounds alone, whole and at its own loudness, not
// in one burst with every beep asked for meanwhile.
TEST_F(BeepsHeard, BeepsAskedForWhileTheSoundServerIsAwayAreNotHeardLater) {
  const auto wav = ReadWavSound(Root() / "Sound" / "asterisk.wav");
  ASSERT_TRUE(wav);
  int peak = 0;
  for (std::int16_t v : wav->samples) peak = std::max(peak, std::abs(int(v)));
  const BeepSound sound = ReadBeepSound(Root(), "asterisk.wav");
  Listen([&](ListeningRun& run) {
    MessageBeeper().MessageBeep(kBeepAsterisk);  // the beeps' stream runs
    RecordUntil(Clock::now(), 0.8);

    recorder_.Stop();
    std::string error;
    SoundServer& server = *SoundServerEnvironment::Current();
    const Clock::time_point killed = Clock::now();
    server.Kill();
    for (int away = 0; away < 3; ++away) {  // asked for while the server is away: lost
      MessageBeeper().MessageBeep(kBeepAsterisk);
      RunEvents(300);
    }
    ASSERT_TRUE(server.StartAgain(&error, /*open=*/false)) << error;
    ASSERT_TRUE(run.RestartControl(&error)) << error;
    ASSERT_TRUE(recorder_.Start(&error)) << error;
    ASSERT_TRUE(WaitFor([&] { return recorder_.Count() > 2 * kQuiet; }));
    const Clock::time_point restarted = Clock::now();
    server.Open();
    run.Disturbed(killed, restarted, "killed the sound server and started it again");
    // A beep every half second until the program's sound client has connected
    // again and one is heard.
    int asked = 0;
    Clock::time_point last, before;
    Heard beeps;
    for (const auto limit = Clock::now() + std::chrono::seconds(60); beeps.empty() && Clock::now() < limit; ++asked) {
      before = last;
      last = Clock::now();
      MessageBeeper().MessageBeep(kBeepAsterisk);
      RecordUntil(last, 0.5);
      beeps = Beeps(last);
    }
    RecordUntil(last, 1.0);
    beeps = Beeps(last);
    run.Heard("after " + std::to_string(asked) + " beeps, seconds after the last:\n" + Describe(beeps));
    ASSERT_FALSE(beeps.empty()) << "no beep heard in a minute";
    const double backAfter = std::chrono::duration<double>(last - restarted).count() + beeps[0].first;
    run.CheckLate(restarted, After(last, beeps[0].first), 2.0,
                  "beeps are heard again only " + std::to_string(backAfter) + " s after the server is back");
    run.CheckWrong(beeps.size() == 1, After(last, beeps[0].first), Clock::now(), "more than one beep heard");
    const auto samples = recorder_.Samples();
    const double origin = recorder_.PositionOf(last);
    int heardPeak = 0;
    for (auto i = std::size_t(std::max(0.0, origin)); i < samples.size(); ++i)
      heardPeak = std::max(heardPeak, std::abs(int(samples[i])));
    // Two beeps at once: the one asked for half a second before the last
    // came so late that it ran into it. More: beeps kept from the time away.
    const std::string loud =
        "beeps sound together: peak " + std::to_string(heardPeak) + " of the file's " + std::to_string(peak);
    run.CheckWrong(heardPeak < peak * 5 / 2, After(last, beeps[0].first), After(last, beeps[0].second),
                   loud + ", beeps asked for while the server was away among them");
    if (heardPeak >= peak * 5 / 4 && heardPeak < peak * 5 / 2 && asked > 1)
      run.CheckLate(before, After(last, beeps[0].first - sound.seconds), kHeldAhead + kBeepSeconds,
                    loud + ": the beep asked for before the last ran into it");
    CheckWhole(run, last, beeps[0].first, beeps[0].second, sound, "the beep");
    std::printf("heard again after %d beeps, %.3f s after the server was back; peak %d of the file's %d\n", asked,
                backAfter, heardPeak, peak);
  });
}

class AlarmBeepsHeard : public BeepsHeard {
 protected:
  void SetUp() override {
    BeepsHeard::SetUp();
    AddGroupRow("North", "g-n");
    AddSiteRow("North", "Cam1", "k1");
    data_ = std::make_unique<QV_cUpdateData>();
    data_->GetInfo(QString("k1"))->m_nStatus = 2;  // connected
    strip_ = std::make_unique<QV_cAlarmView>();
    strip_->OnInitialUpdate();
    strip_->SetUpdateData(data_.get());
    strip_->resize(1280, QV_cAlarmView::kHeight);
    strip_->show();
  }
  void TearDown() override {
    strip_.reset();
    data_.reset();
    BeepsHeard::TearDown();
  }
  std::unique_ptr<QV_cUpdateData> data_;
  std::unique_ptr<QV_cAlarmView> strip_;
};

TEST_F(AlarmBeepsHeard, EveryBlinkTickOfAnAlarmBeeps) {
  UseSound(2, true);  // "System Hand", alarm sound on
  Listen([&](ListeningRun& run) {
    QString text = "Cam1 - CH 3";
    const Clock::time_point raised = Clock::now();
    QV_cUserDB::QVMessage(UM_ALARM_NOTICE, 22, AsLParam(&text));  // motion
    QV_cRegedit::Add_Event(0x4, LocalTime(2025, 6, 1, 14, 5, 9), "Cam1", "k1", 1);
    RecordUntil(raised, 6.0);
    QV_cUserDB::QVMessage(UM_ALARM_NOTICE, 0, 0);
    const BeepSound sound = ReadBeepSound(Root(), "hand.wav");
    const auto beeps = Beeps(raised, &sound);
    run.Heard(Describe(beeps));
    // Ticks come 100 ms after the notice, then every 700 ms: seven or eight in
    // the six seconds, each with its beep, the next due 700 ms after the one
    // before (a beep out of step moves the ones after it).
    constexpr double kTick = 0.7;
    if (!run.CheckLate(raised, After(raised, beeps.empty() ? 6.0 : beeps[0].first), 0.1 + kHeldAhead + kBeepSeconds,
                       beeps.empty() ? "no beep heard" : "the first beep is heard only " +
                                                             std::to_string(beeps[0].first) + " s after the alarm"))
      return;
    // Each whole, but the one the recording's end cuts off.
    for (std::size_t i = 0; i < beeps.size(); ++i)
      if (beeps[i].first + sound.seconds + kBeepSeconds <= 6.0)
        CheckWhole(run, raised, beeps[i].first, beeps[i].second, sound, "beep " + std::to_string(i));
    for (std::size_t i = 1; i < beeps.size(); ++i) {
      const double spacing = beeps[i].first - beeps[i - 1].first;
      const std::string what = "beep " + std::to_string(i) + " comes " + std::to_string(spacing) + " s after the last";
      run.CheckWrong(spacing >= kTick - kBeepSeconds, After(raised, beeps[i].first), After(raised, beeps[i].second),
                     what);
      run.CheckLate(After(raised, beeps[i - 1].first + kTick), After(raised, beeps[i].first), kBeepSeconds, what);
    }
    // None left out at the end.
    run.CheckLate(After(raised, beeps.back().first + kTick), After(raised, 6.0), kBeepSeconds + kHeldAhead,
                  std::to_string(beeps.size()) + " beeps heard: none after " + std::to_string(beeps.back().first) + " s");
  });
}

// Beeps are heard while the live sound is off; turning it on again brings
// back the live sound of the moment, with its picture: nothing
// sent while the sound was off is heard. The feed's tone changes with every
// KiB, so each slice of the recording tells when its sound was sent.
TEST_F(BeepsHeard, UnmuteAfterBeepsWhileMutedBringsBackTheLiveSoundOfTheMoment) {
  constexpr double kFirstTone = 400, kToneStep = 20;
  QV_cUserInfo::SetVolumn(100);
  std::vector<double> chunkTones;
  for (int k = 0; k < 150; ++k) chunkTones.push_back(kFirstTone + kToneStep * k);
  UseSound(1, false);
  Listen([&](ListeningRun& run) {
    QV_cUserInfo site(nullptr, 5);
    int mute = 0;
    QV_cWaveWnd wave;
    wave.Init(&mute);
    AudioFeed feed({{5, 1, kFirstTone, kToneStep}},
                   [&](const AudioFeed::Source& s, const std::uint8_t* bytes, int length) {
                     QV_sAudioData header = in_step::LiveChunk(s.id, s.channel, length);
                     wave.SetAudioData(AsWParam(&header), AsLParam(bytes));
                   });
    site.m_bLiveEcho[1] = 1;
    QPoint choice(0, 1);
    wave.OnMessage(UM_SELECT_AUDIO, AsWParam(&site), AsLParam(&choice));
    RunEvents(1500);
    std::string heard;
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(wave.SetMute(), 1);  // the tool bar's mute button
      ASSERT_TRUE(WaitFor([&] { return page_->Item(QV_cEventSetup::kTest)->isEnabled(); }));
      ClickTest();
      ASSERT_TRUE(WaitFor([&] { return page_->Item(QV_cEventSetup::kTest)->isEnabled(); }));
      RecordUntil(Clock::now(), 0.6);  // the last beep plays out
      const Clock::time_point unmuted = Clock::now();
      EXPECT_EQ(wave.SetMute(), 0);
      RecordUntil(unmuted, 1.5);

      const auto samples = recorder_.Samples();
      const auto from = std::size_t(std::max(0.0, recorder_.PositionOf(unmuted)));
      const auto slices = TrackTones(samples, kRate, kRate / 50, from);
      heard += "round " + std::to_string(round) + ", seconds after the unmute:\n" + DescribeTrack(slices, kRate, from);
      run.Heard(heard);
      // Each chunk heard from the unmute on is the sound of the moment on
      // the screen: in step with its picture, none held back while muted.
      double back = -1, worst = 0;  // seconds after the unmute; the most a chunk was off its picture
      int previous = -1;
      for (const ToneSlice& s : slices) {
        const int chunk = s.hertz > 0 ? ToneIndex(s.hertz, chunkTones, 6) : -1;
        const auto sent = chunk >= 0 ? feed.SentAt(std::size_t(chunk)) : std::nullopt;
        if (!sent || chunk == previous) continue;
        previous = chunk;  // the chunk's first slice: where it starts to be heard
        if (back < 0) back = double(s.start - from) / kRate;
        const in_step::ChunkHeard heardChunk{std::size_t(chunk), in_step::PictureOf(*sent),
                                             recorder_.TimeOf(double(s.start))};
        in_step::CheckInStep(run, heardChunk);
        worst = std::max(worst, std::abs(heardChunk.Offset()));
      }
      const std::string which = "round " + std::to_string(round) + ": ";
      run.CheckLate(unmuted, back < 0 ? Clock::now() : After(unmuted, back), 0.8,
                    which + (back < 0 ? "the live sound stays silent"
                                      : "the live sound is back only " + std::to_string(back) + " s after the unmute"));
      std::printf("round %d: live sound back %.3f s after the unmute, each chunk within %.0f ms of its picture\n",
                  round, back, worst * 1000);
    }
    in_step::NoteLateHandOvers(run, feed);
    wave.Close();
  });
}

// The sound server is killed and started again and again, at random moments,
// while live sound, a file's sound and beeps play: the program never goes
// with it, and afterwards the live sound is heard again, without a new
// choice, within 2 s of the last server being up. KARV_SOUND_KILLS sets how
// many kills (a longer run by hand).
TEST_F(BeepsHeard, ServerKilledAgainAndAgainWhileEverythingPlaysNeverTakesTheProgramWithIt) {
  SoundServer& server = *SoundServerEnvironment::Current();
  const char* asked = std::getenv("KARV_SOUND_KILLS");
  const int kills = asked ? std::max(1, std::atoi(asked)) : 12;
  QV_cUserInfo::SetVolumn(100);
  Listen([&](ListeningRun& run) {
    recorder_.Stop();
    QV_cUserInfo site(nullptr, 5);
    int mute = 0;
    QV_cWaveWnd live, file;
    live.Init(&mute);
    file.Init(&mute);
    file.SetFile();
    site.m_bLiveEcho[1] = 1;
    site.m_bEchoResult = 1;
    QPoint choice(0, 1);
    live.OnMessage(UM_SELECT_AUDIO, AsWParam(&site), AsLParam(&choice));
    AudioFeed feed({{5, 1, 550}, {9, 0, 1200}}, [&](const AudioFeed::Source& s, const std::uint8_t* bytes, int length) {
      QV_sAudioData header = in_step::LiveChunk(s.id, s.channel, length);
      (s.id == 5 ? live : file).SetAudioData(AsWParam(&header), AsLParam(bytes));
    });
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> playing(50, 700), away(0, 400);
    std::string error;
    Clock::time_point firstKill, lastKill;
    for (int kill = 0; kill < kills; ++kill) {
      for (auto until = Clock::now() + std::chrono::milliseconds(playing(random)); Clock::now() < until;) {
        MessageBeeper().MessageBeep(kBeepAsterisk);
        RunEvents(60);
      }
      lastKill = Clock::now();
      if (kill == 0) firstKill = lastKill;
      server.Kill();
      RunEvents(away(random));
      ASSERT_TRUE(server.StartAgain(&error, /*open=*/kill + 1 < kills)) << "kill " << kill << ": " << error;
    }
    ASSERT_TRUE(run.RestartControl(&error)) << error;
    file.Close();  // the live sound alone, to tell it
    ASSERT_TRUE(recorder_.Start(&error)) << error;
    const Clock::time_point back = Clock::now();
    server.Open();
    run.Disturbed(firstKill, back, "killed the sound server and started it again, " + std::to_string(kills) + " times");
    // The live stream looks for the last server as for any lost one.
    run.CheckLooks(lastKill, back, server.Looks(), 1.5, "the live sound");
    RecordUntil(back, 3.0);
    const auto samples = recorder_.Samples();
    const auto from = std::size_t(std::max(0.0, recorder_.PositionOf(back)));
    const auto slices = TrackTones(samples, kRate, kRate / 50, from);
    run.Heard(DescribeTrack(slices, kRate, from));
    const auto heard =
        std::find_if(slices.begin(), slices.end(), [](const ToneSlice& t) { return std::abs(t.hertz - 550) < 6; });
    const double after = heard == slices.end() ? 3.0 : double(heard->start - from) / kRate;
    run.CheckLate(back, After(back, after), 2.0,
                  heard == slices.end() ? "the live sound is not heard again"
                                        : "the live sound is heard again only " + std::to_string(after) + " s after");
    std::printf("%d server kills survived (seed %u); live sound back %.3f s after the last server was up\n", kills,
                seed, after);
    in_step::NoteLateHandOvers(run, feed);
    live.Close();
  });
}

}  // namespace
