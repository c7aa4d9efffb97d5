// The program's beeps as an operator hears them, through a private sound
// server whose sink is recorded: the Test button's three beeps, the alarm
// beep with every blink of the strip, and live sound that comes back when
// the sound is turned on again after beeps played while it was off.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPoint>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "QV_cAlarmView.h"
#include "QV_cEventSetup.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "audio_feed.h"
#include "events_fixture.h"
#include "listening_judge.h"
#include "sound_recorder.h"
#include "sound_server_environment.h"
#include "tone_track.h"
#include "wait_for.h"
#include "wav_sound.h"

namespace {

[[maybe_unused]] auto* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRate = SoundRecorder::kRate;
// A beep is heard at its time, give or take this.
constexpr double kBeepSeconds = 0.1;
// The Test button's beeps come this far apart.
constexpr double kBeepSpacing = 0.6;
// The beeps' stream holds this much ahead of the speaker: a beep is heard
// that long after it is asked for.
constexpr double kHeldAhead = 0.15;
// Louder than this is sound; beeps are separated by at least this much quiet.
constexpr int kLevel = 300;
constexpr std::size_t kQuiet = kRate * 15 / 100;

class BeepsHeard : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    SetMessageBeeper(nullptr);  // the program's own player, not the counter
    // The beeps are the program folder's sound files.
    fs::copy(fs::path(KARV_PROGRAM_DIR) / "Sound", Root() / "Sound", fs::copy_options::recursive);
    page_ = std::make_unique<QV_cEventSetup>();
    page_->OnInitDialog();
    page_->resize(655, 445);
    page_->show();
  }
  void TearDown() override {
    page_.reset();
    recorder_.Stop();
    EventsTest::TearDown();
  }

  // Listens as a listening test does (judged against its control): each run
  // with the recording running.
  void Listen(const std::function<void(ListeningRun&)>& listen) {
    JudgeListening(*SoundServerEnvironment::Current(), [&](ListeningRun& run) {
      std::string error;
      ASSERT_TRUE(recorder_.Start(&error)) << error;
      // A beep is told by the quiet before it: the recording starts with some.
      ASSERT_TRUE(WaitFor([&] { return recorder_.Count() > 2 * kQuiet; }));
      listen(run);
      recorder_.Stop();
    });
  }

  // Chooses the sound (its index in the list) and the alarm sound's box.
  void UseSound(int index, bool alarmSound) {
    static_cast<QComboBox*>(page_->Item(QV_cEventSetup::kSound))->setCurrentIndex(index);
    static_cast<QCheckBox*>(page_->Item(QV_cEventSetup::kSoundOn))->setChecked(alarmSound);
  }
  Clock::time_point ClickTest() {
    const Clock::time_point at = Clock::now();
    QTest::mouseClick(page_->Item(QV_cEventSetup::kTest), Qt::LeftButton);
    return at;
  }
  void RecordUntil(Clock::time_point t, double extraSeconds) {
    ASSERT_TRUE(WaitFor([&] { return recorder_.Reached(t, extraSeconds); }));
  }
  // Where each beep starts and ends from time t on, in seconds after t.
  std::vector<std::pair<double, double>> Beeps(Clock::time_point t) {
    const auto samples = recorder_.Samples();
    const double origin = recorder_.PositionOf(t);
    // The quiet before t counts: a beep may start soon after it.
    const auto from = std::size_t(std::max(0.0, origin - double(kQuiet)));
    std::vector<std::pair<double, double>> beeps;
    for (std::size_t onset : FindOnsets(samples, kLevel, kQuiet, from)) {
      std::size_t end = onset;
      for (std::size_t i = onset, quiet = 0; i < samples.size() && quiet < kQuiet; ++i) {
        if (std::abs(int(samples[i])) > kLevel) {
          end = i + 1;
          quiet = 0;
        } else {
          ++quiet;
        }
      }
      beeps.emplace_back((double(onset) - origin) / kRate, (double(end) - origin) / kRate);
    }
    return beeps;
  }
  static std::string Describe(const std::vector<std::pair<double, double>>& beeps) {
    std::string text;
    for (const auto& [start, end] : beeps) text += std::to_string(start) + "-" + std::to_string(end) + " s\n";
    return text;
  }
  // The moment seconds after t.
  static Clock::time_point After(Clock::time_point t, double seconds) {
    return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }

  std::unique_ptr<QV_cEventSetup> page_;
  SoundRecorder recorder_{*SoundServerEnvironment::Current()};
};

// The length of a sound file of the program folder, in seconds.
double SoundSeconds(const fs::path& root, const char* name) {
  const auto wav = ReadWavSound(root / "Sound" / name);
  return wav ? double(wav->samples.size()) / wav->sampleRate : 0;
}

TEST_F(BeepsHeard, TestPlaysThreeWholeBeepsSixHundredMillisecondsApart) {
  UseSound(0, false);  // "System Asterisk": two notes
  const double length = SoundSeconds(Root(), "asterisk.wav");
  Listen([&](ListeningRun& run) {
    std::string heard;
    // The second press (the button is enabled again after the third beep)
    // plays the same: the beeps' stream may be running or starting afresh.
    for (int press = 0; press < 2; ++press) {
      ASSERT_TRUE(WaitFor([&] { return page_->Item(QV_cEventSetup::kTest)->isEnabled(); }));
      const Clock::time_point clicked = ClickTest();
      RecordUntil(clicked, 2.6);
      const auto beeps = Beeps(clicked);
      heard += "press " + std::to_string(press) + ", seconds after the click:\n" + Describe(beeps);
      run.Heard(heard);
      // Each beep at its time and whole; nothing else heard.
      std::vector<bool> expected(beeps.size(), false);
      for (int i = 0; i < 3; ++i) {
        const double due = kBeepSpacing * (i + 1) + kHeldAhead;
        const std::string which = "press " + std::to_string(press) + ", beep " + std::to_string(i);
        const auto beep = std::find_if(beeps.begin(), beeps.end(),
                                       [&](const auto& b) { return std::abs(b.first - due) <= kBeepSeconds; });
        // A beep that came late may have run into this one: from its time on.
        const double since = i == 0 ? 0 : due - kBeepSpacing - kBeepSeconds;
        if (!run.Check(beep != beeps.end(), After(clicked, since), After(clicked, due + length),
                       which + " is not heard at its time"))
          continue;
        expected[std::size_t(beep - beeps.begin())] = true;
        run.Check(std::abs(beep->second - beep->first - length) <= 0.02, After(clicked, beep->first),
                  After(clicked, beep->second), which + " is not whole");
      }
      for (std::size_t b = 0; b < beeps.size(); ++b)
        run.Check(expected[b], After(clicked, beeps[b].first), After(clicked, beeps[b].second),
                  "press " + std::to_string(press) + ": a sound out of time");
      if (beeps.size() == 3)
        std::printf("press %d: beeps at %.3f, %.3f, %.3f s after the click\n", press, beeps[0].first,
                    beeps[1].first, beeps[2].first);
    }
  });
}

// Beeps that overlap are all heard: each starts when asked for, and the mix
// lasts until the last one has played out.
TEST_F(BeepsHeard, BeepsAskedForTogetherAreAllHeardWhole) {
  const double length = SoundSeconds(Root(), "hand.wav");
  ASSERT_GT(length, SoundSeconds(Root(), "asterisk.wav"));
  Listen([&](ListeningRun& run) {
    const Clock::time_point first = Clock::now();
    MessageBeeper().MessageBeep(kBeepAsterisk);
    RunEvents(100);
    const Clock::time_point second = Clock::now();
    MessageBeeper().MessageBeep(kBeepHand);
    RecordUntil(first, 1.0);
    const auto beeps = Beeps(first);
    run.Heard(Describe(beeps));
    // One sound: the second began while the first sounded.
    if (!run.Check(beeps.size() == 1, first, Clock::now(), std::to_string(beeps.size()) + " sounds heard")) return;
    const double end = std::chrono::duration<double>(second - first).count() + length + kHeldAhead;
    run.Check(std::abs(beeps[0].first - kHeldAhead) <= kBeepSeconds, first, After(first, beeps[0].first),
              "the first beep starts at " + std::to_string(beeps[0].first) + " s");
    run.Check(std::abs(beeps[0].second - end) <= kBeepSeconds, After(first, std::min(end, beeps[0].second)),
              After(first, std::max(end, beeps[0].second)), "the mix ends at " + std::to_string(beeps[0].second) + " s");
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
  const double length = double(wav->samples.size()) / wav->sampleRate;
  Listen([&](ListeningRun& run) {
    MessageBeeper().MessageBeep(kBeepAsterisk);  // the beeps' stream runs
    RecordUntil(Clock::now(), 0.8);

    recorder_.Stop();
    std::string error;
    SoundServer& server = *SoundServerEnvironment::Current();
    server.Kill();
    ASSERT_TRUE(server.StartAgain(&error, /*open=*/false)) << error;
    ASSERT_TRUE(run.RestartControl(&error)) << error;
    ASSERT_TRUE(recorder_.Start(&error)) << error;
    ASSERT_TRUE(WaitFor([&] { return recorder_.Count() > 2 * kQuiet; }));
    const Clock::time_point restarted = Clock::now();
    server.Open();
    // A beep every half second until the program's sound client has connected
    // again and one is heard.
    int asked = 0;
    Clock::time_point last;
    std::vector<std::pair<double, double>> beeps;
    for (const auto limit = Clock::now() + std::chrono::seconds(60); beeps.empty() && Clock::now() < limit; ++asked) {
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
    run.Check(backAfter <= 2.0, restarted, After(last, beeps[0].first),
              "beeps are heard again only " + std::to_string(backAfter) + " s after the server is back");
    run.Check(beeps.size() == 1, After(last, beeps[0].first), Clock::now(), "more than one beep heard");
    const auto samples = recorder_.Samples();
    const double origin = recorder_.PositionOf(last);
    int heardPeak = 0;
    for (auto i = std::size_t(std::max(0.0, origin)); i < samples.size(); ++i)
      heardPeak = std::max(heardPeak, std::abs(int(samples[i])));
    run.Check(heardPeak < peak * 5 / 4, After(last, beeps[0].first), After(last, beeps[0].second),
              "beeps missed earlier sound with it: peak " + std::to_string(heardPeak) + " of the file's " +
                  std::to_string(peak));
    run.Check(std::abs(beeps[0].second - beeps[0].first - length) <= 0.02, After(last, beeps[0].first),
              After(last, beeps[0].second), "the beep is not whole");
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
    const auto beeps = Beeps(raised);
    run.Heard(Describe(beeps));
    // Ticks come 100 ms after the notice, then every 700 ms: seven or eight in
    // the six seconds, each with its beep.
    run.Check(beeps.size() >= 7, raised, After(raised, 6.0), std::to_string(beeps.size()) + " beeps heard");
    for (std::size_t i = 1; i < beeps.size(); ++i)
      run.Check(std::abs(beeps[i].first - beeps[i - 1].first - 0.7) <= kBeepSeconds, After(raised, beeps[i - 1].first),
                After(raised, beeps[i].first), "beep " + std::to_string(i) + " is out of step");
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
  const double reserve = QV_cWaveWnd::kPictureDelayMilliseconds / 1000.0;  // a picture's delay at most
  UseSound(1, false);
  Listen([&](ListeningRun& run) {
    QV_cUserInfo site(nullptr, 5);
    int mute = 0;
    QV_cWaveWnd wave;
    wave.Init(&mute);
    AudioFeed feed({{5, 1, kFirstTone, kToneStep}},
                   [&](const AudioFeed::Source& s, const std::uint8_t* bytes, int length) {
                     QV_sAudioData header;
                     header.id = s.id;
                     header.channel = s.channel;
                     header.length = length;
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
      double back = -1, oldest = 0;  // seconds after the unmute; the most a chunk was heard after its send
      Clock::time_point oldestAt = unmuted;
      int previous = -1;
      for (const ToneSlice& s : slices) {
        const int chunk = s.hertz > 0 ? ToneIndex(s.hertz, chunkTones, 6) : -1;
        const auto sent = chunk >= 0 ? feed.SentAt(std::size_t(chunk)) : std::nullopt;
        if (!sent || chunk == previous) continue;
        previous = chunk;  // the chunk's first slice: where it starts to be heard
        if (back < 0) back = double(s.start - from) / kRate;
        const double late = std::chrono::duration<double>(recorder_.TimeOf(double(s.start)) - *sent).count();
        if (late > oldest) {
          oldest = late;
          oldestAt = recorder_.TimeOf(double(s.start));
        }
      }
      const std::string which = "round " + std::to_string(round) + ": ";
      if (!run.Check(back >= 0, unmuted, Clock::now(), which + "the live sound stays silent")) continue;
      run.Check(back <= 0.8, unmuted, After(unmuted, back),
                which + "the live sound is back only " + std::to_string(back) + " s after the unmute");
      // 0.1 s: slices, the recording's clock.
      run.Check(oldest <= reserve + 0.1, oldestAt,
                which + "a chunk is heard " + std::to_string(oldest) + " s after its send: sent before the unmute");
      std::printf("round %d: live sound back %.3f s after the unmute, each chunk heard up to %.3f s after its send\n",
                  round, back, oldest);
    }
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
      QV_sAudioData header;
      header.id = s.id;
      header.channel = s.channel;
      header.length = length;
      (s.id == 5 ? live : file).SetAudioData(AsWParam(&header), AsLParam(bytes));
    });
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> playing(50, 700), away(0, 400);
    std::string error;
    for (int kill = 0; kill < kills; ++kill) {
      for (auto until = Clock::now() + std::chrono::milliseconds(playing(random)); Clock::now() < until;) {
        MessageBeeper().MessageBeep(kBeepAsterisk);
        RunEvents(60);
      }
      server.Kill();
      RunEvents(away(random));
      ASSERT_TRUE(server.StartAgain(&error, /*open=*/kill + 1 < kills)) << "kill " << kill << ": " << error;
    }
    ASSERT_TRUE(run.RestartControl(&error)) << error;
    file.Close();  // the live sound alone, to tell it
    ASSERT_TRUE(recorder_.Start(&error)) << error;
    const Clock::time_point back = Clock::now();
    server.Open();
    RecordUntil(back, 3.0);
    const auto samples = recorder_.Samples();
    const auto from = std::size_t(std::max(0.0, recorder_.PositionOf(back)));
    const auto slices = TrackTones(samples, kRate, kRate / 50, from);
    run.Heard(DescribeTrack(slices, kRate, from));
    const auto heard =
        std::find_if(slices.begin(), slices.end(), [](const ToneSlice& t) { return std::abs(t.hertz - 550) < 6; });
    const double after = heard == slices.end() ? 3.0 : double(heard->start - from) / kRate;
    run.Check(after <= 2.0, back, After(back, after),
              heard == slices.end() ? "the live sound is not heard again"
                                    : "the live sound is heard again only " + std::to_string(after) + " s after");
    std::printf("%d server kills survived (seed %u); live sound back %.3f s after the last server was up\n", kills,
                seed, after);
    live.Close();
  });
}

}  // namespace
